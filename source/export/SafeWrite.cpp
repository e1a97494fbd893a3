/*
 * Replaces a file by writing a sibling and renaming it over the target, and puts the reasons for
 * refusal or failure into plain words. writeThroughTemporary first resolves symbolic links, then
 * asks replaceProblem whether the result may be replaced, and only then lets the caller's function
 * write. Both stages report through plainReason, which takes either an errno value or the system's
 * text for one. No state is kept between calls.
 */
#include "export/SafeWrite.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace vlkexport
{

namespace
{

// As many links as the system itself follows before it gives up.
constexpr int kMaxLinksFollowed = 40;

// The pointer belongs to the string inside `f`, so use it only while that File lives and is
// unchanged.
const char* path(const juce::File& f)
{
    return f.getFullPathName().toRawUTF8();
}

} // namespace

juce::Result followLinks(const juce::File& target, juce::File& resolved)
{
    resolved = target;
    // The extra pass lets a chain of exactly 40 links succeed: the pass with hops at 40 finds the
    // real file. A 41st link ends in ELOOP.
    for (int hops = 0; hops <= kMaxLinksFollowed; ++hops)
    {
        struct stat st
        {
        };
        // A failed lstat also ends the search with success, which is how a link to a file not yet
        // created resolves to that missing name.
        if (::lstat(path(resolved), &st) != 0 || ! S_ISLNK(st.st_mode))
            return juce::Result::ok();

        char buffer[4096];
        // readlink adds no terminator, so one byte of the buffer is held back for it.
        const ssize_t n = ::readlink(path(resolved), buffer, sizeof(buffer) - 1);
        if (n < 0)
            return juce::Result::fail(plainReason(errno));
        buffer[n] = '\0';
        // A relative link is relative to the folder the link lies in.
        resolved = resolved.getParentDirectory().getChildFile(juce::String::fromUTF8(buffer, static_cast<int>(n)));
    }
    return juce::Result::fail(plainReason(ELOOP));
}

juce::String replaceProblem(const juce::File& target)
{
    juce::File file;
    const auto followed = followLinks(target, file);
    if (followed.failed())
        return followed.getErrorMessage();

    struct stat st
    {
    };
    // ENOENT is no problem here: a new file only has to pass the folder checks below.
    if (::stat(path(file), &st) == 0)
    {
        if (S_ISDIR(st.st_mode))
            return "is a folder";
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            return "is a device";
        if (S_ISFIFO(st.st_mode))
            return "is a named pipe";
        if (S_ISSOCK(st.st_mode))
            return "is a socket";
        if (! S_ISREG(st.st_mode))
            return "is not a regular file";
        // The replacement would belong to us; and the super-user passes every
        // access check, so the owner's write bit is read directly.
        if (st.st_uid != ::geteuid())
            return "belongs to another user";
        if ((st.st_mode & S_IWUSR) == 0)
            return "is read-only";
        // Catches refusals the mode bits don't show, such as a read-only file system.
        if (::access(path(file), W_OK) != 0)
            return plainReason(errno);
    }
    else if (errno != ENOENT)
    {
        return plainReason(errno);
    }

    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
        return "its folder does not exist";
    // The rename changes the folder's entries, so the folder itself must be writable and
    // searchable.
    if (::access(path(folder), W_OK | X_OK) != 0)
        return errno == EROFS ? plainReason(EROFS) : juce::String("its folder cannot be written");
    return {};
}

juce::String plainReason(int errorNumber)
{
    switch (errorNumber)
    {
        case ENOSPC:
            return "no space left on the device";
        case EDQUOT:
            return "the disk quota is used up";
        case EISDIR:
            return "is a folder";
        case EROFS:
            return "the file system is read-only";
        case EACCES:
        case EPERM:
            return "permission denied";
        case ENOENT:
            return "its folder does not exist";
        case ENOTDIR:
            return "a part of its path is not a folder";
        case ENAMETOOLONG:
            return "the name is too long";
        case ELOOP:
            return "too many levels of symbolic links";
        case EFBIG:
            return "the file is too large";
        case EIO:
            return "an input/output error";
        default:
            break;
    }
    auto text = juce::String(std::strerror(errorNumber));
    return text.substring(0, 1).toLowerCase() + text.substring(1);
}

juce::String plainReason(const juce::String& systemMessage)
{
    // Finds the number behind a message by comparing it with the system's own text for each code,
    // so "Is a directory" becomes "is a folder". Unmatched text only gets a small first letter.
    for (int code : { ENOSPC, EDQUOT, EISDIR, EROFS, EACCES, EPERM, ENOENT, ENOTDIR, ENAMETOOLONG, EFBIG, EIO })
        if (systemMessage == std::strerror(code))
            return plainReason(code);
    return systemMessage.isEmpty() ? juce::String("the data could not be written")
                                   : systemMessage.substring(0, 1).toLowerCase() + systemMessage.substring(1);
}

juce::Result writeThroughTemporary(const juce::File& target,
                                   const std::function<juce::Result(const juce::File&)>& write)
{
    if (target == juce::File())
        return juce::Result::fail("no file name");
    juce::File file;
    const auto followed = followLinks(target, file);
    if (followed.failed())
        return followed;
    const auto problem = replaceProblem(file);
    if (problem.isNotEmpty())
        return juce::Result::fail(problem);

    struct stat old
    {
    };
    // `old` is filled only when this is true, so its mode must not be read otherwise.
    const bool replacing = ::stat(path(file), &old) == 0;

    // Being in the target's folder keeps both names on one file system, which rename needs.
    juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
    const auto written = write(temporary.getFile());
    if (written.failed())
        return written; // the temporary file goes with `temporary`

    // Done before the rename, so the target's name never shows the wrong permissions. The mask
    // drops the file type bits: 0100644 becomes 0644.
    if (replacing && ::chmod(path(temporary.getFile()), old.st_mode & 07777) != 0)
        return juce::Result::fail(plainReason(errno));
    if (::rename(path(temporary.getFile()), path(file)) != 0)
        return juce::Result::fail(plainReason(errno));
    return juce::Result::ok();
}

} // namespace vlkexport
