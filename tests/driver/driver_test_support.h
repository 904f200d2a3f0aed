// Helpers of the driver tests: a temporary system.ini named through
// TAVO_SYSTEM_INI, environment variables set for one test, and standard
// error caught while the driver writes its debug lines.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace tavo::test {

// Sets or clears environment variables and puts back the old values.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void set(const std::string& name, const std::string& value) {
        remember(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void clear(const std::string& name) {
        remember(name);
        unsetenv(name.c_str());
    }

private:
    void remember(const std::string& name) {
        if (saved_.count(name)) return;
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

// A system.ini in a fresh folder, named by TAVO_SYSTEM_INI for the test.
class TempSystemIni {
public:
    TempSystemIni() : path_(dir_.file("system.ini")) { env_.set("TAVO_SYSTEM_INI", path_); }
    const std::string& path() const { return path_; }
    const TempDir& dir() const { return dir_; }
    void write(const std::string& bytes) const { writeBytes(path_, bytes); }
    std::string read() const { return readBytes(path_); }

private:
    TempDir dir_;
    std::string path_;
    ScopedEnv env_;
};

// Everything written to file descriptor 2 between construction and text().
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        char name[] = "/tmp/tavo-stderr-XXXXXX";
        file_ = mkstemp(name);
        unlink(name);
        dup2(file_, STDERR_FILENO);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    ~StderrCapture() {
        restore();
        if (file_ >= 0) close(file_);
    }

    // Stops catching and returns what was written.
    std::string text() {
        restore();
        std::string out;
        lseek(file_, 0, SEEK_SET);
        char chunk[4096];
        for (ssize_t n; (n = read(file_, chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<std::size_t>(n));
        return out;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    int saved_ = -1;
    int file_ = -1;
};

}  // namespace tavo::test
