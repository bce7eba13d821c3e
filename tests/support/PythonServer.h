#pragma once
// A python3 server of the tests' own, started on a free loopback port for the length of one
// test: it writes its port to the file named after "--port-file" and is stopped by its pid.
#include <csignal>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/ReadAll.h"

namespace sky::test {

class PythonServer {
public:
    PythonServer(const std::filesystem::path& portFile, std::vector<std::string> args) : portFile_(portFile) {
        args.insert(args.begin(), "python3");
        args.push_back("--port-file");
        args.push_back(portFile_.string());
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp("python3", argv.data());
            ::_exit(127);
        }
        for (int i = 0; i < 500 && !up(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~PythonServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    PythonServer(const PythonServer&) = delete;
    PythonServer& operator=(const PythonServer&) = delete;

    // Up once the port is in the file: a server that writes it in place makes the file a moment
    // before it fills it.
    bool up() const {
        std::error_code ec;
        return std::filesystem::file_size(portFile_, ec) > 0 && !ec;
    }
    std::string port() const { return readAll(portFile_); }

private:
    std::filesystem::path portFile_;
    pid_t pid_ = -1;
};

}  // namespace sky::test
