#pragma once
// A simulator program started by a test, its standard output on a pipe: the first line names the
// device it serves ("name: /dev/pts/N"); the rest is what it reports.

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class ProgramProcess {
public:
    ProgramProcess(std::string program, std::vector<std::string> args) : program_(std::move(program)) {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv{program_.data()};
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program_.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = ::fdopen(out[0], "r");
    }
    ~ProgramProcess() {
        if (pid_ > 0) terminate();
        if (out_) std::fclose(out_);
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // One line of output without its line end; empty at the end.
    std::string line() {
        char buf[4096];
        if (!out_ || !std::fgets(buf, sizeof buf, out_)) return {};
        std::string s = buf;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        return s;
    }
    // Everything until the program closes its output.
    std::string rest() {
        std::string s;
        char buf[4096];
        while (out_ && std::fgets(buf, sizeof buf, out_))
            s += buf;
        return s;
    }
    // The device from the first line, "<program name>: /dev/pts/N"; empty when it is not that.
    std::string device() {
        const std::string l = line();
        const std::string prefix = program_.substr(program_.find_last_of('/') + 1) + ": ";
        return l.rfind(prefix, 0) == 0 ? l.substr(prefix.size()) : std::string{};
    }
    int terminate() {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
        return wait();
    }
    // The exit code, or 128 + the signal that ended it.
    int wait() {
        int status = 0;
        if (pid_ > 0) ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    std::string program_;
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};
