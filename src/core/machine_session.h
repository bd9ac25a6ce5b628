// The claim on the machine's one secure display session, which all processes that load the library contend for.
#pragma once

namespace kiv {

class MachineSession {
public:
    MachineSession() = default;
    MachineSession(const MachineSession&) = delete;
    ~MachineSession() { GiveBack(); }

    /// False when any process, this one included, holds the session.
    [[nodiscard]] bool Reserve();
    /// Does nothing unless this object holds it.
    void GiveBack();

private:
    bool held_ = false;
};

} // namespace kiv
