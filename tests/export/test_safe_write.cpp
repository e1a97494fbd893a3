// Writing through a temporary file: only regular files are replaced, links
// are followed, a replaced file keeps its permissions, and a failure says why
// and leaves the target as it was.

#include "ExportSupport.h"

#include "export/MidiExport.h"
#include "export/SafeWrite.h"
#include "export/WavExport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vlktest;

namespace
{

const char* path(const juce::File& f)
{
    return f.getFullPathName().toRawUTF8();
}

mode_t modeOf(const juce::File& f)
{
    struct stat st
    {
    };
    ::lstat(path(f), &st);
    return st.st_mode;
}

juce::Result writeText(const juce::File& target, const juce::String& text)
{
    return vlkexport::writeThroughTemporary(target, [&text](const juce::File& temporary) {
        return temporary.replaceWithText(text) ? juce::Result::ok() : juce::Result::fail("not written");
    });
}

// A socket file bound at `file`; closed (the file stays) when the returned descriptor is.
int bindSocket(const juce::File& file)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path(file), sizeof(address.sun_path) - 1);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    return fd;
}

} // namespace

TEST(SafeWrite, OnlyRegularFilesAreReplacedAndLinksAreFollowed)
{
    ScratchFolder scratch;
    const auto real = scratch.file("real.txt");
    ASSERT_TRUE(real.replaceWithText("old"));
    ASSERT_EQ(::chmod(path(real), 0640), 0);
    ASSERT_TRUE(scratch.file("folder").createDirectory().wasOk());
    ASSERT_EQ(::mkfifo(path(scratch.file("pipe")), 0644), 0);
    const int socket = bindSocket(scratch.file("socket"));
    ASSERT_TRUE(scratch.file("socket").exists());
    ASSERT_EQ(::symlink("real.txt", path(scratch.file("link"))), 0);
    ASSERT_EQ(::symlink("link", path(scratch.file("link-to-link"))), 0);
    ASSERT_EQ(::symlink("new.txt", path(scratch.file("dangling"))), 0);
    ASSERT_EQ(::symlink("/dev/null", path(scratch.file("device-link"))), 0);
    ASSERT_EQ(::symlink("loop-b", path(scratch.file("loop-a"))), 0);
    ASSERT_EQ(::symlink("loop-a", path(scratch.file("loop-b"))), 0);

    const struct
    {
        juce::File target;
        const char* problem; // empty: written
        juce::File written;  // the regular file that takes the text
    } cases[] = {
        { scratch.file("fresh.txt"), "", scratch.file("fresh.txt") },
        { real, "", real },
        { scratch.file("link"), "", real },
        { scratch.file("link-to-link"), "", real },
        { scratch.file("dangling"), "", scratch.file("new.txt") },
        { scratch.file("folder"), "is a folder", {} },
        { juce::File("/dev/null"), "is a device", {} },
        { scratch.file("device-link"), "is a device", {} },
        { scratch.file("pipe"), "is a named pipe", {} },
        { scratch.file("socket"), "is a socket", {} },
        { scratch.file("loop-a"), "too many levels of symbolic links", {} },
        { scratch.file("no/such/folder/x.txt"), "its folder does not exist", {} },
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target.getFullPathName().toStdString());
        EXPECT_EQ(vlkexport::replaceProblem(c.target), c.problem);
        const auto text = "text " + juce::String(++n);
        const auto result = writeText(c.target, text);
        EXPECT_EQ(result.getErrorMessage(), c.problem);
        if (c.written != juce::File())
        {
            EXPECT_EQ(c.written.loadFileAsString(), text);
        }
    }
    ::close(socket);

    // What was refused is what it was; the links are still links; the file kept its mode.
    EXPECT_TRUE(scratch.file("folder").isDirectory());
    EXPECT_TRUE(S_ISCHR(modeOf(juce::File("/dev/null"))));
    EXPECT_TRUE(S_ISFIFO(modeOf(scratch.file("pipe"))));
    EXPECT_TRUE(S_ISSOCK(modeOf(scratch.file("socket"))));
    for (const char* link : { "link", "link-to-link", "dangling", "device-link" })
        EXPECT_TRUE(S_ISLNK(modeOf(scratch.file(link)))) << link;
    EXPECT_EQ(modeOf(real) & 07777, 0640u);
    // No temporary file is left behind.
    for (const auto& f : scratch.contents())
        EXPECT_FALSE(f.getFileName().startsWith(".")) << f.getFileName();
}

TEST(SafeWrite, ARefusedOrFailedWriteLeavesTheTargetAsItWas)
{
    ScratchFolder scratch;
    const auto target = scratch.file("keep.txt");
    ASSERT_TRUE(target.replaceWithText("precious"));

    // A file without its owner's write permission is refused, also for the super-user.
    ASSERT_EQ(::chmod(path(target), 0444), 0);
    EXPECT_EQ(writeText(target, "overwritten").getErrorMessage(), "is read-only");
    EXPECT_EQ(target.loadFileAsString(), "precious");
    EXPECT_EQ(modeOf(target) & 07777, 0444u);
    ASSERT_EQ(::chmod(path(target), 0644), 0);

    // A write that fails for want of space says so, and the target stays.
    const auto full = [](const juce::File&) -> std::unique_ptr<juce::OutputStream> {
        return std::make_unique<juce::FileOutputStream>(juce::File("/dev/full"));
    };
    juce::AudioBuffer<float> loop(2, 48000);
    loop.clear();
    const auto written = vlkexport::writeWavFile(loop, 1, target, full);
    EXPECT_EQ(written.getErrorMessage(), "no space left on the device");
    EXPECT_EQ(target.loadFileAsString(), "precious");
    EXPECT_EQ(scratch.contents().size(), 1) << "no temporary file is left behind";
}

TEST(SafeWrite, ReasonsInPlainWords)
{
    EXPECT_EQ(vlkexport::plainReason(ENOSPC), "no space left on the device");
    EXPECT_EQ(vlkexport::plainReason(EISDIR), "is a folder");
    EXPECT_EQ(vlkexport::plainReason(juce::String(std::strerror(EROFS))), "the file system is read-only");
    EXPECT_EQ(vlkexport::plainReason(juce::String("Something Odd")), "something Odd");
}
