#include "platform/path_resolver.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "platform/path_cache.h"
#include "test_util.h"

namespace quorv {
namespace {

namespace stdfs = std::filesystem;

bool SameFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithFolded(a, b);
}

// The lookup that the cached one must agree with: every name looked up afresh, its exact spelling
// by an lstat, else the first other spelling in byte order from a fresh reading of the directory.
std::string PlainHostPath(std::string_view programPath) {
  ProgramPathParts parts;
  if (SplitProgramPath(programPath, &parts) != 0) return "(no drive)";
  std::string resolved = parts.base;
  bool lost = false;
  for (std::string_view component : parts.components) {
    std::string candidate = resolved;
    AppendHostName(&candidate, component);
    if (lost || component == "." || component == ".." || HostEntryExists(candidate)) {
      resolved = candidate;
      continue;
    }
    std::optional<std::string> other;
    if (DIR* dir = opendir(resolved.empty() ? "." : resolved.c_str())) {
      while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (SameFolded(name, component) && (!other || name < *other)) other = name;
      }
      closedir(dir);
    }
    if (other) {
      AppendHostName(&resolved, *other);
    } else {
      resolved = candidate;
      lost = true;
    }
  }
  if (parts.trailingSeparator && !resolved.empty() && resolved.back() != '/') resolved += '/';
  return resolved;
}

// A small tree whose names differ in case, changed at random by "another program" (directly) and by
// the program itself (through the file services), with lookups in between.
class RandomTree {
 public:
  RandomTree(uint32_t seed, const stdfs::path& root) : random_(seed), root_(root) {}

  enum class Kind { kFile, kDirectory, kLink };
  struct Entry {
    std::string relative;  // "" for the root
    Kind kind;
  };

  std::vector<Entry> Entries() const {
    std::vector<Entry> entries = {{"", Kind::kDirectory}};
    for (auto it = stdfs::recursive_directory_iterator(root_);
         it != stdfs::recursive_directory_iterator(); ++it) {
      Kind kind = it->is_symlink() ? Kind::kLink
                  : it->is_directory() ? Kind::kDirectory
                                       : Kind::kFile;
      entries.push_back({stdfs::relative(it->path(), root_).string(), kind});
    }
    return entries;
  }

  // Directories that are really there (not reached through a link), not too deep to hold more.
  std::vector<std::string> Directories() const {
    std::vector<std::string> directories;
    for (const Entry& entry : Entries()) {
      if (entry.kind == Kind::kDirectory && Depth(entry.relative) < 3) {
        directories.push_back(entry.relative);
      }
    }
    return directories;
  }

  // A short name from few letters, so that names often differ in case only.
  std::string Name() {
    static const char* const kStems[] = {"a", "b", "ab", "ba"};
    std::string name = kStems[Pick(4)];
    if (Pick(3) == 0) name += ".m";
    return RandomCase(name);
  }

  std::string RandomCase(std::string text) {
    for (char& c : text) {
      if (Pick(2) == 0) c = c >= 'a' && c <= 'z' ? UpperCaseChar(c) : static_cast<char>(tolower(c));
    }
    return text;
  }

  // True when another program may give `name` to a new entry in `directory` as far as the cache
  // promises to follow it. The cache keeps the spelling it found for a directory on the way for as
  // long as a directory is there under that spelling (and inodes are soon used again), trusting
  // that no other spelling comes up meanwhile: the program itself never makes a second spelling of
  // a name that exists. So another program here keeps to one spelling of a name in a directory,
  // the one first seen there.
  bool MayAdd(const std::string& directory, const std::string& name,
              const std::string& except = "") const {
    auto first = firstSpelling_.find(directory + "/" + Folded(name));
    if (first != firstSpelling_.end() && first->second != name) return false;
    for (const auto& entry : stdfs::directory_iterator(root_ / directory)) {
      std::string existing = entry.path().filename().string();
      if (existing == except) continue;
      if (existing == name) return false;
      if (SameFolded(existing, name) && entry.is_directory()) return false;
    }
    return true;
  }

  // Notes the spelling of every name of the tree that is the first of its name in its directory.
  void NoteSpellings() {
    for (const Entry& entry : Entries()) {
      if (entry.relative.empty()) continue;
      const stdfs::path path(entry.relative);
      firstSpelling_.try_emplace(
          path.parent_path().string() + "/" + Folded(path.filename().string()),
          path.filename().string());
    }
  }

  // A program path of `entry`, spelled in any case with either separator, on the drive or not,
  // sometimes with a name below it that is not there or a trailing separator. It reaches each
  // directory by one path only, as the cache needs to know it for what it is (see path_cache.h):
  // no ".", "..", relative path or name looked up through a link.
  std::string ProgramPath(const Entry& entry) {
    std::vector<std::string> names;
    for (const auto& part : stdfs::path(entry.relative)) {
      names.push_back(RandomCase(part.string()));
    }
    if (Pick(4) == 0 && entry.kind != Kind::kLink) names.push_back(Name());
    std::string path;
    path = Pick(2) ? root_.string() : "T:";
    for (const std::string& name : names) {
      path += Pick(2) ? "\\" : "/";
      path += name;
    }
    if (Pick(6) == 0) path += "\\";
    return path;
  }

  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  const stdfs::path& root() const { return root_; }

 private:
  static int Depth(const std::string& relative) {
    if (relative.empty()) return 0;
    return 1 + static_cast<int>(std::count(relative.begin(), relative.end(), '/'));
  }

  static std::string Folded(std::string name) {
    for (char& c : name) c = UpperCaseChar(c);
    return name;
  }

  std::mt19937 random_;
  stdfs::path root_;
  std::map<std::string, std::string> firstSpelling_;  // directory/FOLDED -> the spelling
};

// One change of the tree: true when it was made by another program, which the cache may see only
// once a wait has ended, within a step.
bool ChangeTree(RandomTree& tree, std::string* what) {
  std::vector<std::string> directories = tree.Directories();
  std::vector<RandomTree::Entry> entries = tree.Entries();
  const std::string directory = directories[tree.Pick(directories.size())];
  const stdfs::path hostDirectory = tree.root() / directory;
  const std::string programDirectory =
      tree.root().string() + (directory.empty() ? "" : "/" + tree.RandomCase(directory));
  const std::string name = tree.Name();
  const RandomTree::Entry& entry = entries[tree.Pick(entries.size())];
  std::error_code ignored;
  switch (tree.Pick(11)) {
    // Another program changes files and links; the directories are the program's own. The
    // cache checks a directory it has found by its identity, and inodes are soon used again: a
    // directory that another program removes and makes again can pass for the one it replaced
    // (the fixed cases of host_path_test.cc show the swaps that are followed).
    case 0:
    case 1:
      *what = "another program writes " + (hostDirectory / name).string();
      if (tree.MayAdd(directory, name)) test::WriteFile(hostDirectory / name, "");
      return true;
    case 2:
      *what = "another program links " + (hostDirectory / name).string() + " to nothing";
      if (tree.MayAdd(directory, name)) {
        stdfs::create_symlink("nowhere", hostDirectory / name, ignored);
      }
      return true;
    case 3:
      if (entry.relative.empty() || entry.kind == RandomTree::Kind::kDirectory) return false;
      *what = "another program removes " + entry.relative;
      stdfs::remove(tree.root() / entry.relative, ignored);
      return true;
    case 4: {
      if (entry.relative.empty() || entry.kind == RandomTree::Kind::kDirectory) return false;
      const stdfs::path from = tree.root() / entry.relative;
      const std::string parent = stdfs::path(entry.relative).parent_path().string();
      *what = "another program renames " + entry.relative + " to " + name;
      if (tree.MayAdd(parent, name, from.filename().string())) {
        stdfs::rename(from, from.parent_path() / name, ignored);
      }
      return true;
    }
    case 5: {
      *what = "the program creates " + programDirectory + "/" + name;
      fs::File file;
      if (fs::File::Open(programDirectory + "/" + name, fs::File::Mode::kCreateNew, &file) == 0) {
        EXPECT_EQ(0, file.Close());
      }
      return false;
    }
    case 6: {
      *what = "the program publishes " + programDirectory + "\\" + name;
      fs::File file;
      if (fs::File::CreateUnnamed(programDirectory, &file) == 0 &&
          file.Publish(programDirectory + "\\" + name) == 0) {
        EXPECT_EQ(0, file.Close());
      }
      return false;
    }
    case 7:
      *what = "the program makes the directory " + programDirectory + "/" + name;
      (void)fs::MakeDirectory(programDirectory + "/" + name);  // an existing name gives 5
      return false;
    case 8:
      if (entry.relative.empty()) return false;
      *what = "the program removes " + entry.relative;
      (void)fs::RemoveFile(tree.root().string() + "/" + tree.RandomCase(entry.relative));
      return false;
    case 9: {
      if (entry.relative.empty()) return false;
      const std::string from = tree.root().string() + "/" + tree.RandomCase(entry.relative);
      const std::string to = stdfs::path(from).parent_path().string() + "/" + name;
      *what = "the program renames " + from + " to " + to;
      (void)fs::RenamePath(from, to);  // a name taken in any spelling gives 5
      return false;
    }
    default:
      *what = "the program removes every " + name + " of " + programDirectory;
      (void)fs::RemoveEntriesNamed(programDirectory, name);
      return false;
  }
}

// The cached lookup gives what the plain one gives, while the tree changes between lookups: at
// once outside a step, and within a step after the program's own changes and after a wait that
// another program's changes came in. A failure names the seed; QUORV_TEST_SEED runs only that one.
TEST(PathResolverTest, CachedLookupsAgreeWithPlainOnesOnRandomTrees) {
  std::vector<uint32_t> seeds = {1, 2, 3, std::random_device{}()};
  if (const char* given = getenv("QUORV_TEST_SEED")) {
    seeds = {static_cast<uint32_t>(std::stoul(given))};
  }
  for (uint32_t seed : seeds) {
    std::cout << "random tree seed " << seed << "\n";
    test::ScopedTempDir dir;
    test::ScopedEnv drive("QUORV_DRIVE_T", dir.str());
    struct Steps {
      ~Steps() { EndPathSteps(); }
    } endSteps;
    RandomTree tree(seed, dir.path());
    bool inStep = false;
    std::string last = "(none)";
    for (int round = 0; round < 400 && !testing::Test::HasFailure(); ++round) {
      if (tree.Pick(20) == 0) {
        inStep = !inStep;
        inStep ? BeginPathStep() : EndPathSteps();
      } else if (inStep && tree.Pick(10) == 0) {
        BeginPathStep();
      }
      std::string what;
      if (ChangeTree(tree, &what) && inStep) ProgramPathCache().WaitEnded();
      tree.NoteSpellings();
      last = what;
      std::vector<RandomTree::Entry> entries = tree.Entries();
      auto check = [&](const std::string& path) {
        const HostPath host = ToHostPath(path);
        const std::string plain = PlainHostPath(path);
        const std::string context = path + " (seed " + std::to_string(seed) + ", round " +
                                    std::to_string(round) + (inStep ? ", in a step" : "") +
                                    ", after: " + last + ")";
        EXPECT_EQ(plain, host.path) << context;
        // What is found at the path, the trailing separator aside.
        std::string entry = plain;
        while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
        struct stat info;
        const bool exists = lstat(entry.c_str(), &info) == 0;
        if (host.absent) {
          EXPECT_FALSE(exists) << context;
        }
        if (host.kind != 0) {
          EXPECT_TRUE(exists && (info.st_mode & S_IFMT) == host.kind)
              << context;
        }
      };
      for (int k = 0; k < 4; ++k) check(tree.ProgramPath(entries[tree.Pick(entries.size())]));
      // Names of one directory one after another, with the directory itself between them and the
      // program's own new files among them, as a toss makes its messages.
      const std::string directory = tree.ProgramPath(entries[tree.Pick(entries.size())]);
      const std::string separator = tree.Pick(2) ? "/" : "\\";
      for (int k = 0; k < 4; ++k) {
        const std::string name = tree.Name();
        check(directory + separator + name);
        if (tree.Pick(3) == 0) {
          fs::File file;
          if (fs::File::Open(directory + separator + name, fs::File::Mode::kCreateNew, &file) == 0) {
            EXPECT_EQ(0, file.Close());
          }
          tree.NoteSpellings();
        }
        check(directory + separator);
        check(directory + separator + name);
      }
    }
  }
}

}  // namespace
}  // namespace quorv
