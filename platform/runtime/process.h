// Process services: environment variables, the command line, the date and time,
// and file tests. Names and paths handed in are CP932 bytes; they become UTF-8 only
// here, where they meet the operating system.
#pragma once

#include <ctime>
#include <string>

namespace rt {

// Returns the value of environment variable NAME, or "" when it is unset.
std::string env(const std::string& name);

// Records the program's command line (the arguments after the program name, joined by
// single blanks), and returns it.
void set_command_line(int argc, char** argv);
const std::string& command_line();

// Returns the local date and time now.
std::tm now_local();

// Returns the OS path (UTF-8) of a CP932 path.
std::string os_path(const std::string& cp932_path);

// True iff a file (not a directory) exists at the CP932 path.
bool file_exists(const std::string& cp932_path);

// True iff a directory exists at the CP932 path.
bool dir_exists(const std::string& cp932_path);

}  // namespace rt
