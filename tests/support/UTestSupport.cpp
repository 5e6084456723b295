#include "support/UTestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace TestSupport {

std::string ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "misc";
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir = fs::temp_directory_path() / ("vellmar-test-" + std::to_string(getuid())) /
                   (name + "-" + std::to_string(getpid()));
    // Emptied on the first call of a test; later calls in the same test share it.
    static std::string lastTest;
    if (lastTest != name) {
        lastTest = name;
        fs::remove_all(dir);
    }
    fs::create_directories(dir);
    return dir.string() + "/";
}

std::string UseScratchHome() {
    std::string home = ScratchDir() + "home";
    fs::create_directories(home);
    setenv("VELLMAR_HOME", home.c_str(), 1);
    return home + "/";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string MessageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TRunResult RunVellmar(const std::vector<std::string>& args, const std::vector<std::string>& env,
                      int timeoutSeconds) {
    const char* bin = std::getenv("VELLMAR_BIN");
    if (!bin) throw std::runtime_error("VELLMAR_BIN is not set");
    std::string dir = ScratchDir() + "run/";
    fs::create_directories(dir);
    pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& e : env) {
            auto eq = e.find('=');
            std::string name = e.substr(0, eq), value = e.substr(eq + 1);
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        if (!freopen((dir + "out").c_str(), "w", stdout) ||
            !freopen((dir + "err").c_str(), "w", stderr))
            _exit(127);
        std::vector<char*> argv{const_cast<char*>(bin)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        alarm(static_cast<unsigned>(timeoutSeconds));
        execv(bin, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    TRunResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(dir + "out");
    result.err = ReadFile(dir + "err");
    return result;
}

}  // namespace TestSupport
