// The Debian package as tools/package.sh builds it (the package_build test
// brings the one in KAV_PACKAGE_BUILD up to date): its files, its control
// fields, its dependencies against the libraries the programs really link,
// lintian's verdict, and, only when asked for (KAV_TEST_INSTALL=1, as root),
// an install on this machine, a start and a removal that leaves nothing
// behind. Without the package or the tools that read it the tests report
// themselves skipped, saying why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/child_process.hpp"
#include "e2e/test_folder.hpp"

namespace kav::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path package_build = KAV_PACKAGE_BUILD;

/// The package file, or an empty path when there is none.
fs::path package_file() {
    const std::string prefix = "kavalorium_" KAV_VERSION "_";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(package_build, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && entry.path().extension() == ".deb") return entry.path();
    }
    return {};
}

/// The first of `tools` that is not on PATH, or "".
std::string first_missing(std::initializer_list<const char*> tools) {
    for (const char* tool : tools)
        if (find_program(tool).empty()) return tool;
    return {};
}

/// Runs a tool found on PATH to its end and returns what it printed. Its
/// HOME and temporary files are a folder of its own (lintian leaves a cache
/// in TMPDIR).
Finished run(const std::string& tool, std::vector<std::string> args,
             std::chrono::seconds limit = std::chrono::seconds(60)) {
    const std::string path = find_program(tool);
    EXPECT_FALSE(path.empty()) << tool << " is not installed (./test installs it)";
    if (path.empty()) return {};
    args.insert(args.begin(), path);
    e2e::TestFolder folder("package_" + tool, [] { return testing::Test::HasFailure(); });
    return run_to_end(
        args, environment_with(e2e::with(folder.home_environment(false), {"LC_ALL=C.UTF-8"})),
        limit);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

/// The names of the packages in a Depends field ("a (>= 1), b" gives a, b).
std::set<std::string> package_names(const std::string& depends) {
    std::set<std::string> names;
    static const std::regex name(R"((?:^|,)\s*([a-z0-9][a-z0-9+.-]*))");
    for (std::sregex_iterator it(depends.begin(), depends.end(), name), end; it != end; ++it)
        names.insert((*it)[1]);
    return names;
}

/// The Debian packages of the shared libraries `program` names itself
/// (its NEEDED entries, found where the dynamic linker finds them).
std::set<std::string> packages_of_linked_libraries(const fs::path& program) {
    std::set<std::string> needed;
    static const std::regex needed_entry(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
    const std::string dynamic = run("readelf", {"-d", program.string()}).out;
    for (std::sregex_iterator it(dynamic.begin(), dynamic.end(), needed_entry), end; it != end;
         ++it)
        needed.insert((*it)[1]);
    EXPECT_FALSE(needed.empty()) << program;

    std::set<std::string> packages;
    // "libz.so.1 => /lib/.../libz.so.1 (0x...)"; the dynamic linker itself,
    // which a program with the C++ runtime linked in names too, by its path:
    // "/lib64/ld-linux-x86-64.so.2 (0x...)".
    static const std::regex resolved(R"(^\s*(\S+) => (\S+) )");
    static const std::regex by_path(R"(^\s*((/\S+/)([^/\s]+)) \()");
    for (const std::string& line : lines_of(run("ldd", {program.string()}).out)) {
        std::smatch match;
        std::string name;
        std::string path;
        if (std::regex_search(line, match, resolved)) {
            name = match[1];
            path = match[2];
        } else if (std::regex_search(line, match, by_path)) {
            name = match[3];
            path = match[1];
        }
        if (!needed.count(name)) continue;
        // dpkg knows a library by the path its package ships it under:
        // the real file, in /usr/lib or (merged into it) in /lib.
        const std::string file = fs::canonical(path).string();
        Finished owner = run("dpkg-query", {"-S", file});
        if (owner.ended != Ended::exit(0) && file.rfind("/usr/", 0) == 0)
            owner = run("dpkg-query", {"-S", file.substr(4)});
        EXPECT_EQ(owner.ended, Ended::exit(0)) << file << " belongs to no package";
        packages.insert(owner.out.substr(0, owner.out.find_first_of(":,")));
        needed.erase(name);
    }
    EXPECT_TRUE(needed.empty()) << "not found by the dynamic linker: " << *needed.begin();
    return packages;
}

class Package : public ::testing::Test {
  protected:
    void SetUp() override {
        deb_ = package_file();
        if (deb_.empty())
            GTEST_SKIP() << "no package in " << package_build
                         << " (the package_build test makes it where dpkg-dev is installed)";
        const std::string missing =
            first_missing({"dpkg-deb", "dpkg-query", "readelf", "ldd", "lintian"});
        if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    }
    fs::path deb_;
};

TEST_F(Package, HoldsTheGameWhereDebianWantsIt) {
    const Finished contents = run("dpkg-deb", {"-c", deb_.string()});
    ASSERT_EQ(contents.ended, Ended::exit(0)) << contents.err;
    std::set<std::string> files;
    for (const std::string& line : lines_of(contents.out)) {
        // "-rwxr-xr-x root/root 123 2026-12-24 12:00 ./usr/games/kavalorium"
        const auto path = line.find(" ./");
        ASSERT_NE(path, std::string::npos) << line;
        std::string name = line.substr(path + 1);
        name = name.substr(0, name.find(" -> "));
        files.insert(name);
        // Owned by root, and modes as Debian has them.
        const std::string mode = line.substr(0, 10);
        EXPECT_TRUE(mode == "drwxr-xr-x" || mode == "-rwxr-xr-x" || mode == "-rw-r--r--" ||
                    mode == "lrwxrwxrwx")
            << line;
        EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
    }
    for (const char* file : {
             "./usr/games/kavalorium",
             "./usr/games/kavalorium-term",
             "./usr/share/applications/org.kavalorium.Kavalorium.desktop",
             "./usr/share/applications/org.kavalorium.Kavalorium.Terminal.desktop",
             "./usr/share/metainfo/org.kavalorium.Kavalorium.metainfo.xml",
             "./usr/share/man/man6/kavalorium.6.gz",
             "./usr/share/man/man6/kavalorium-term.6.gz",
             "./usr/share/doc/kavalorium/copyright",
             "./usr/share/doc/kavalorium/changelog.gz",
             "./usr/share/icons/hicolor/16x16/apps/org.kavalorium.Kavalorium.png",
             "./usr/share/icons/hicolor/256x256/apps/org.kavalorium.Kavalorium.png",
         })
        EXPECT_TRUE(files.count(file)) << file;
}

TEST_F(Package, DependsOnWhatTheProgramsLink) {
    const Finished info = run("dpkg-deb", {"-I", deb_.string()});
    ASSERT_EQ(info.ended, Ended::exit(0)) << info.err;
    const auto field = [&](const std::string& name) {
        std::smatch match;
        const std::regex line("\n " + name + ": ([^\n]*)");
        return std::regex_search(info.out, match, line) ? match[1].str() : std::string();
    };
    EXPECT_EQ(field("Package"), "kavalorium");
    EXPECT_EQ(field("Version"), KAV_VERSION);
    EXPECT_EQ(field("Section"), "games");
    EXPECT_EQ(field("Priority"), "optional");
    const std::string architecture = run("dpkg", {"--print-architecture"}).out;
    EXPECT_EQ(field("Architecture"), architecture.substr(0, architecture.find('\n')));
    EXPECT_NE(field("Description"), "");

    const std::set<std::string> depends = package_names(field("Depends"));
    std::set<std::string> linked;
    for (const char* program : {"kavalorium", "kavalorium-term"}) {
        const std::set<std::string> packages =
            packages_of_linked_libraries(package_build / program);
        linked.insert(packages.begin(), packages.end());
    }
    // Every library the programs link comes with a package they depend on,
    // and nothing else is asked for. (kavalorium-term loads SDL only at its
    // first sound; the window program links it, so the package depends on
    // it for both.)
    EXPECT_EQ(depends, linked) << field("Depends");
    for (const char* runtime : {"libc6", "libsdl2-2.0-0", "libstdc++6", "zlib1g"})
        EXPECT_TRUE(depends.count(runtime)) << runtime;
}

TEST_F(Package, LintianFindsNoError) {
    const Finished lintian =
        run("lintian", {"--fail-on", "error", deb_.string()}, std::chrono::seconds(150));
    ASSERT_TRUE(lintian.ended) << "lintian still running";
    EXPECT_EQ(*lintian.ended, Ended::exit(0)) << lintian.out << lintian.err;
    for (const std::string& line : lines_of(lintian.out))
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
}

/// Holds a lock that every run of this test takes, so that two suites on
/// one machine never install and remove the package at the same time.
class InstallLock {
  public:
    InstallLock()
        : fd_(open("/run/lock/kavalorium-package-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;
    ~InstallLock() {
        if (fd_ >= 0) close(fd_);
    }

  private:
    int fd_;
};

TEST_F(Package, InstallsRunsAndGoesAwayWithoutATrace) {
    // The machine the tests run on is left alone unless its owner asks.
    const char* asked = std::getenv("KAV_TEST_INSTALL");
    if (asked == nullptr || std::string(asked) != "1")
        GTEST_SKIP() << "installs the package on this machine only when asked (KAV_TEST_INSTALL=1)";
    if (geteuid() != 0) GTEST_SKIP() << "installing a package needs root";
    InstallLock lock;
    if (run("dpkg-query", {"-W", "kavalorium"}).ended == Ended::exit(0))
        GTEST_SKIP() << "a kavalorium package is installed on this machine; it is left alone";

    const std::chrono::seconds dpkg_limit(120);
    const Finished install = run("dpkg", {"-i", deb_.string()}, dpkg_limit);
    // Removed however the test ends from here on.
    struct Purge {
        ~Purge() { run("dpkg", {"--purge", "kavalorium"}, std::chrono::seconds(120)); }
    } purge;
    ASSERT_EQ(install.ended, Ended::exit(0)) << install.out << install.err;

    const Finished listed = run("dpkg-query", {"-L", "kavalorium"});
    const std::vector<std::string> installed = lines_of(listed.out);
    for (const char* program : {"kavalorium", "kavalorium-term"}) {
        const Finished version =
            run_to_end({std::string("/usr/games/") + program, "--version"},
                       environment_with({"DISPLAY=:9999"}), std::chrono::seconds(20));
        EXPECT_EQ(version.ended, Ended::exit(0)) << program;
        EXPECT_EQ(version.out.substr(0, version.out.find('\n')),
                  std::string(program) + " " KAV_VERSION);
    }

    const Finished removed = run("dpkg", {"--purge", "kavalorium"}, dpkg_limit);
    ASSERT_EQ(removed.ended, Ended::exit(0)) << removed.out << removed.err;
    EXPECT_NE(run("dpkg-query", {"-W", "kavalorium"}).ended, Ended::exit(0));
    // Every file it brought is gone (folders others share may stay).
    for (const std::string& path : installed) {
        if (!fs::is_directory(path)) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path << " left behind";
        }
    }
    EXPECT_FALSE(fs::exists("/usr/share/doc/kavalorium"));
}

}  // namespace
}  // namespace kav::e2e
