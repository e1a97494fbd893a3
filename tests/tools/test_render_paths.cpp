// Where velkor-render may write: every kind of path a user may name, run as
// an ordinary user (the super-user passes every permission check, so a test
// run as root renders through setpriv as "nobody").

#include "ExportSupport.h"
#include "ToolRunner.h"
#include "WavSupport.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vlktest;

namespace
{

// This number serves as both the user and the group id in giveTo, and as the user handed to
// runToolAs.
constexpr unsigned kNobody = 65534;

// The pointer leads into the File's own path string. With a temporary File it is good only until
// the end of the full expression, so pass it straight to a system call and don't store it.
const char* path(const juce::File& f)
{
    return f.getFullPathName().toRawUTF8();
}

// lstat describes a link itself, not what it points to, so the tests can tell a kept link from one
// replaced by a regular file. The struct starts zeroed and the call's result is ignored: a path
// that does not exist gives mode 0 and inode 0, and two such results compare equal.
struct stat statOf(const juce::File& f)
{
    struct stat st
    {
    };
    ::lstat(path(f), &st);
    return st;
}

// Who the renders run as: "nobody" when we are the super-user, else ourselves.
unsigned renderUser()
{
    // Root without setpriv yields 0, and the test takes that value as the sign that no second user
    // is available.
    return ::geteuid() == 0 && juce::File("/usr/bin/setpriv").existsAsFile() ? kNobody
                                                                             : static_cast<unsigned>(::geteuid());
}

// Only root may give files away. For an ordinary user this does nothing, because whatever the test
// created is already theirs. lchown changes a link rather than its target, so it also works on
// dangling and looping links. A failed assertion leaves this helper only, and the calling test
// goes on.
void giveTo(const juce::File& f, unsigned uid)
{
    if (::geteuid() == 0)
    {
        ASSERT_EQ(::lchown(path(f), uid, uid), 0) << f.getFullPathName();
    }
}

bool isWav(const juce::File& f)
{
    // The size is tested before the first four bytes are compared, so a short file is not read
    // past its end. Asking for more than 1000 bytes also rejects a file that holds little more
    // than a header.
    juce::MemoryBlock data;
    return f.loadFileAsData(data) && data.getSize() > 1000 && std::memcmp(data.getData(), "RIFF", 4) == 0;
}

// A file of text owned by `uid`.
juce::File textFile(const juce::File& f, unsigned uid, mode_t mode = 0644)
{
    // The refusal checks read this exact word back to prove that a regular file kept its content.
    // The mode is set by a separate chmod, so the umask of the test run has no say in it.
    f.replaceWithText("precious");
    ::chmod(path(f), mode);
    giveTo(f, uid);
    return f;
}

} // namespace

// Each row of the table builds one target in a fresh folder, the tool runs once on it, and the
// exit code in the row decides which checks follow: the row's own for a success, or a
// before-and-after comparison for a refusal.
TEST(RenderPaths, EveryKindOfTargetIsWrittenSafelyOrRefusedBeforeRendering)
{
    const unsigned user = renderUser();
    // Both halves are needed: root to create a file that belongs to someone else, and a render
    // user other than root for whom that ownership matters.
    const bool otherUserPossible = ::geteuid() == 0 && user != 0;
    if (user == 0)
        std::cout << "[ NOTE     ] running as root without setpriv: permission cases run as root\n";

    // Declared outside the table because the socket row opens it while building its target, and
    // the loop closes it after the tool has run.
    int socketFd = -1;
    const struct
    {
        const char* name;
        // Makes what the option names in `dir` (owned by the render user) and returns it.
        std::function<juce::File(const juce::File& dir)> make;
        // 0 selects the `written` checks; any other value selects the checks for a refusal.
        int exitCode;
        const char* says;                                   // in the one error line; empty for a success
        std::function<void(const juce::File& dir)> written; // checks after a success
        bool needsAnotherUser = false;
    } cases[] = {
        { "a new file", [](const juce::File& d) { return d.getChildFile("new.wav"); }, 0, "",
          [](const juce::File& d) { EXPECT_TRUE(isWav(d.getChildFile("new.wav"))); } },
        { "a file of ours keeps its permissions",
          [user](const juce::File& d) { return textFile(d.getChildFile("mine.wav"), user, 0640); }, 0, "",
          [](const juce::File& d) {
              EXPECT_TRUE(isWav(d.getChildFile("mine.wav")));
              // The mask drops the file type bits and keeps the permissions. 0640 is not what a
              // new file gets under the common umask 022 (0644), so a file recreated with default
              // permissions would fail here.
              EXPECT_EQ(statOf(d.getChildFile("mine.wav")).st_mode & 07777, 0640u);
          } },
        { "a link: the file it points to is replaced, the link stays",
          [user](const juce::File& d) {
              textFile(d.getChildFile("target.wav"), user, 0600);
              ::symlink("target.wav", path(d.getChildFile("link.wav")));
              giveTo(d.getChildFile("link.wav"), user);
              return d.getChildFile("link.wav");
          },
          0, "",
          [](const juce::File& d) {
              EXPECT_TRUE(S_ISLNK(statOf(d.getChildFile("link.wav")).st_mode));
              EXPECT_TRUE(isWav(d.getChildFile("target.wav")));
              EXPECT_EQ(statOf(d.getChildFile("target.wav")).st_mode & 07777, 0600u);
          } },
        { "a link to a file not yet made",
          [user](const juce::File& d) {
              // The link's text is relative, so it resolves from the folder that holds the link.
              // The subfolder must exist and belong to the render user, or the missing target
              // could not be created through it.
              d.getChildFile("sub").createDirectory();
              giveTo(d.getChildFile("sub"), user);
              ::symlink("sub/later.wav", path(d.getChildFile("dangling.wav")));
              giveTo(d.getChildFile("dangling.wav"), user);
              return d.getChildFile("dangling.wav");
          },
          0, "",
          [](const juce::File& d) {
              EXPECT_TRUE(S_ISLNK(statOf(d.getChildFile("dangling.wav")).st_mode));
              EXPECT_TRUE(isWav(d.getChildFile("sub/later.wav")));
          } },
        { "a device", [](const juce::File&) { return juce::File("/dev/null"); }, 2, "it is a device", {} },
        { "a link to a device",
          [user](const juce::File& d) {
              ::symlink("/dev/null", path(d.getChildFile("null.wav")));
              giveTo(d.getChildFile("null.wav"), user);
              return d.getChildFile("null.wav");
          },
          2,
          "it is a device",
          {} },
        { "a named pipe",
          [user](const juce::File& d) {
              ::mkfifo(path(d.getChildFile("pipe.wav")), 0644);
              // A plain open of a pipe for writing waits until somebody reads from it, and nobody
              // does here. The refusal has to come before such an open, or the run would hang.
              giveTo(d.getChildFile("pipe.wav"), user);
              return d.getChildFile("pipe.wav");
          },
          2,
          "it is a named pipe",
          {} },
        { "a socket",
          [user, &socketFd](const juce::File& d) {
              const auto f = d.getChildFile("socket.wav");
              socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
              sockaddr_un address {};
              address.sun_family = AF_UNIX;
              // At most one byte less than the array is copied into a zeroed address, so the
              // closing zero stays. The scratch path must fit in that length for bind to create
              // the socket file at exactly `f`.
              std::strncpy(address.sun_path, path(f), sizeof(address.sun_path) - 1);
              ::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
              giveTo(f, user);
              return f;
          },
          2,
          "it is a socket",
          {} },
        { "a folder",
          [user](const juce::File& d) {
              d.getChildFile("folder.wav").createDirectory();
              giveTo(d.getChildFile("folder.wav"), user);
              return d.getChildFile("folder.wav");
          },
          2,
          "it is a folder",
          {} },
        { "a read-only file of ours",
          [user](const juce::File& d) { return textFile(d.getChildFile("ro.wav"), user, 0444); },
          2,
          "it is read-only",
          {} },
        { "a file of another user in our folder",
          [](const juce::File& d) { return textFile(d.getChildFile("theirs.wav"), 0, 0666); },
          2,
          "it belongs to another user",
          {},
          true },
        { "a new file in a folder we may not write",
          [user](const juce::File& d) {
              // The folder belongs to the render user and mode 0555 lets them list and enter it,
              // so the missing write permission is the one obstacle. The loop puts the mode back
              // to 0755 after its checks, since entries cannot be removed from a folder without
              // write permission.
              const auto locked = d.getChildFile("locked");
              locked.createDirectory();
              giveTo(locked, user);
              ::chmod(path(locked), 0555);
              return locked.getChildFile("new.wav");
          },
          2,
          "cannot be written",
          {} },
        { "a loop of links",
          [user](const juce::File& d) {
              ::symlink("b.wav", path(d.getChildFile("a.wav")));
              ::symlink("a.wav", path(d.getChildFile("b.wav")));
              // Following these links would go round for ever and fail, which is why the owner is
              // set on the links themselves.
              giveTo(d.getChildFile("a.wav"), user);
              giveTo(d.getChildFile("b.wav"), user);
              return d.getChildFile("a.wav");
          },
          2,
          "too many levels of symbolic links",
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.needsAnotherUser && ! otherUserPossible)
        {
            std::cout << "[ SKIPPED  ] '" << c.name << "' needs a second user: run the tests as root\n";
            continue;
        }
        ScratchFolder scratch;
        // The folder changes hands before the target is made, so that the render user can create
        // files beside it. Otherwise rows meant to succeed would be refused for the wrong reason.
        giveTo(scratch.path(), user);
        const auto target = c.make(scratch.path());
        // Taken after `make` and before the run. For the row whose target does not exist yet this
        // is all zeros, so the later comparison also proves that no file appeared.
        const auto before = statOf(target);
        auto listing = scratch.contents();

        const auto run = runToolAs(user, { "--program", "0", "--wav", target.getFullPathName() });
        // The socket stays open while the tool runs. exchange sets the variable back to -1, so
        // later rows do not close the same number again; the socket's file remains on disk after
        // the close.
        if (socketFd >= 0)
            ::close(std::exchange(socketFd, -1));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        if (c.exitCode == 0)
        {
            EXPECT_TRUE(run.err.isEmpty()) << run.err;
            c.written(scratch.path());
            continue;
        }
        // Refused in one line, before anything was rendered, and nothing touched.
        const auto line = run.err.trimEnd();
        EXPECT_TRUE(line.startsWith("velkor-render: bad --wav ")) << line;
        EXPECT_TRUE(line.contains(c.says)) << line;
        // The final newline was trimmed above, so one found here means that a second line was
        // printed.
        EXPECT_FALSE(line.containsChar('\n')) << line;
        const auto after = statOf(target);
        EXPECT_EQ(after.st_mode, before.st_mode);
        // The inode tells the same file from a new one put in its place, even when mode, owner and
        // content agree.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        // Links, devices, pipes, sockets, folders and missing targets fail this test, so only rows
        // built by textFile have their content compared.
        if (S_ISREG(before.st_mode))
        {
            EXPECT_EQ(target.loadFileAsString(), "precious");
        }
        EXPECT_EQ(scratch.contents().size(), listing.size()) << "a file was left behind";
        ::chmod(path(scratch.path().getChildFile("locked")), 0755);
    }
}

TEST(RenderPaths, ADashIsStandardOutputForOneFile)
{
    ScratchFolder scratch;
    // One run writes both reference files. The loop then asks for each format on standard output
    // and compares it with the file of the same kind.
    ASSERT_EQ(runTool({ "--program", "3", "--wav", scratch.file("a.wav").getFullPathName(), "--midi",
                        scratch.file("a.mid").getFullPathName() })
                  .exitCode,
              0);
    for (const char* option : { "--wav", "--midi" })
    {
        SCOPED_TRACE(option);
        const auto run = runTool({ "--program", "3", option, "-" });
        ASSERT_EQ(run.exitCode, 0) << run.err;
        juce::MemoryBlock expected;
        scratch.file(juce::String(option) == "--wav" ? "a.wav" : "a.mid").loadFileAsData(expected);
        const auto& bytes = run.rawOut;
        // Equal sizes are required first, because memcmp below reads that many bytes from both
        // buffers.
        ASSERT_EQ(bytes.size(), expected.getSize());
        EXPECT_EQ(std::memcmp(bytes.data(), expected.getData(), bytes.size()), 0);
        EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("-").exists()) << "a file named -";
    }
    // With the other file named, each goes where it is told.
    const auto run = runTool({ "--program", "3", "--wav", "-", "--midi", scratch.file("b.mid").getFullPathName() });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(sameFileBytes(scratch.file("a.mid"), scratch.file("b.mid")));
    // The first bytes must be the WAV's own, so no progress or summary text may come before it on
    // this stream.
    EXPECT_TRUE(run.out.startsWith("RIFF"));
}

TEST(RenderPaths, ANameOfAnotherFormatWarnsAndStillWrites)
{
    ScratchFolder scratch;
    const auto run = runTool({ "--program", "0", "--wav", scratch.file("x.mid").getFullPathName(), "--midi",
                               scratch.file("x.aiff").getFullPathName() });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto lines = linesOf(run.err);
    // A hard stop, since the two lines are indexed next. The warnings follow in the order WAV,
    // then MIDI, and name the file without its folder although a full path was given.
    ASSERT_EQ(lines.size(), 2) << run.err;
    EXPECT_EQ(lines[0], "velkor-render: warning: --wav 'x.mid': the name says MID, but the file will be a WAV");
    EXPECT_EQ(lines[1],
              "velkor-render: warning: --midi 'x.aiff': the name says AIFF, but the file will be a MIDI file");
    EXPECT_TRUE(isWav(scratch.file("x.mid")));
}
