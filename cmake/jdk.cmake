# Finds the JDK to which `javac` belongs, and sets KIV_JDK to its root. -DKIV_JAVAC=... chooses another.
find_program(KIV_JAVAC javac HINTS ENV JAVA_HOME PATH_SUFFIXES bin REQUIRED)
file(REAL_PATH ${KIV_JAVAC} KIV_JDK)
cmake_path(GET KIV_JDK PARENT_PATH KIV_JDK)
cmake_path(GET KIV_JDK PARENT_PATH KIV_JDK)
if(NOT EXISTS ${KIV_JDK}/include/jawt.h)
    message(FATAL_ERROR "The JDK in ${KIV_JDK} has no include/jawt.h; a headless JDK is not enough")
endif()

# 32-bit Java runtimes are mostly Java 8.
set(KIV_JAVAC_FLAGS --release 8 -encoding UTF-8 -Xlint:all,-options -Werror)
set(KIV_JAR ${PROJECT_BINARY_DIR}/java/kesKiv.jar)
# The prototypes that javac derives from the native methods.
set(KIV_NATIVES_HEADER ${PROJECT_BINARY_DIR}/java/include/com_velor_host_kes_kiv_kesKiv.h)
