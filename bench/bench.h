// The benchmark's frame. A source file adds a row with one object at namespace scope:
//
//     const bench::Registration kRow("sha256", [](bench::Row& row) {
//         row.Target(1.0);
//         row.Ours([] { ... one operation ... });
//         row.Peer("BearSSL", [] { ... });
//     });
//
// and is named in CMakeLists.txt. A program measures its rows and prints them for report.py, which makes the table.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kiv::bench {

/// Does the measured thing once. It owns what it needs, for it outlives the function that describes its row.
using Operation = std::function<void()>;

/// One line of the table. Its operations run in turn, in several rounds, and each one's median time counts.
class Row {
public:
    /// The least ratio that we aim for. A row without a target is there for information.
    void Target(double ratio) { target_ = ratio; }
    /// Comes before `EachFurther`.
    void Ours(Operation operation) { Add("ours", "kesKiv", std::move(operation)); }
    /// The ratio is the time of the fastest peer over ours.
    void Peer(std::string name, Operation operation) { Add("peer", std::move(name), std::move(operation)); }
    /// Shown beneath the row, with a ratio of its own that the target does not concern.
    void Beside(std::string name, Operation operation) { Add("beside", std::move(name), std::move(operation)); }
    /// Another operation of ours, shown beneath the row.
    void Also(std::string name, Operation operation) { Add("also", std::move(name), std::move(operation)); }
    /// The row's own operation with `count` further items: what one item adds is shown beneath the row.
    void EachFurther(std::string name, int count, Operation operation)
    {
        Also(std::move(name), std::move(operation));
        contenders_.back().further_items = count;
    }

    /// A line of text beneath the row.
    void Remark(std::string text) { remarks_.push_back(std::move(text)); }

    /// Prints a line for each operation: the row's name, the role, the operation's name, microseconds, the target.
    void MeasureAndPrint(const std::string& name) const;

private:
    struct Contender {
        const char* role;
        std::string name;
        Operation operation;
        int further_items = 0;
    };

    void Add(const char* role, std::string name, Operation operation)
    {
        contenders_.push_back({role, std::move(name), std::move(operation)});
    }

    double target_ = 0;
    std::vector<Contender> contenders_;
    std::vector<std::string> remarks_;
};

struct Registration {
    /// `describe` is called only when the row is to be measured.
    Registration(const char* name, std::function<void(Row&)> describe);
};

/// For an operation to take time out of its own measurement.
void Discount(std::chrono::duration<double> time);

/// Ends the program unless `holds`: a time counts only when the result is right.
void Require(bool holds, const char* what);

} // namespace kiv::bench
