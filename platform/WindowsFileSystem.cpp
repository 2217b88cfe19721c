// The platform's files on Windows, through raw Win32 handles: no text-mode
// translation, 64-bit offsets, the Win32 error numbers, and names in UTF-8
// inside and UTF-16 at the system.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <new>
#include <string>
#include <utility>

#include "platform/FileSystem.h"

namespace wad {

namespace {

// The UTF-16 form of a UTF-8 name; false (with the error number) for bytes
// that are not UTF-8.
bool wideName(const std::string& path, std::wstring& wide, int& error) {
    // An empty name gets an error of its own here, since the conversion would refuse a length of 0
    // as a bad parameter. Callers may thus rely on a successful result holding at least one unit,
    // as listFolder does with back().
    if (path.empty()) {
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    // The conversion takes its length as an int, so a longer name could not be passed whole.
    if (path.size() > static_cast<size_t>(INT_MAX)) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    const int size = static_cast<int>(path.size());
    // The first call only measures. As the length is given explicitly, no terminating NUL is
    // counted, and wide gets exactly as many units as the name has.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
    if (length <= 0) {
        error = static_cast<int>(GetLastError());
        return false;
    }
    wide.assign(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(), length) != length) {
        error = static_cast<int>(GetLastError());
        return false;
    }
    return true;
}

int lastError() { return static_cast<int>(GetLastError()); }

// The UTF-8 form of a name the system gives; a unit that is no character
// (a lone surrogate) becomes U+FFFD.
std::string narrowName(const wchar_t* wide) {
    // With -1 the count includes the terminating NUL: "ab" measures 3, and pop_back below leaves
    // 2. A length of 1 is an empty name and 0 a failure, so both come back empty.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string name(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, name.data(), length, nullptr, nullptr);
    name.pop_back();
    return name;
}

// The errors of a name that denotes nothing.
bool isMissing(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_DIRECTORY: return true;
        default: return false;
    }
}

PathKind kindOfAttributes(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::Folder;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return PathKind::Other;
    return PathKind::File;
}

// At most this much per ReadFile or WriteFile, whose counts are 32-bit.
constexpr size_t kMaxTransfer = 1u << 30;

class WindowsInputFile final : public InputFile {
public:
    explicit WindowsInputFile(HANDLE handle) : handle_(handle) {}
    ~WindowsInputFile() override {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }

    long long read(uint8_t* destination, size_t n) override {
        DWORD got = 0;
        // The limit is applied before the cast, because a request of 2^32 bytes would become 0 and
        // look like the end of the file. A request of 3 GiB reads at most 1 GiB, so a caller that
        // wants everything has to call again.
        if (!ReadFile(handle_, destination, static_cast<DWORD>(std::min(n, kMaxTransfer)), &got, nullptr)) {
            const DWORD error = GetLastError();
            // When the writer of a pipe closes its end, the read fails with ERROR_BROKEN_PIPE; for
            // the reader that is the ordinary end of the data.
            if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
            // Widened before the negation: a DWORD is unsigned, so negating 5 in it would give
            // 4294967291, which would pass for a byte count.
            return -static_cast<long long>(error);
        }
        return got;
    }

    int seek(uint64_t offset) override {
        // The system takes a signed distance, in which a larger offset would be negative.
        if (offset > static_cast<uint64_t>(LLONG_MAX)) return ERROR_NEGATIVE_SEEK;
        LARGE_INTEGER distance;
        distance.QuadPart = static_cast<LONGLONG>(offset);
        return SetFilePointerEx(handle_, distance, nullptr, FILE_BEGIN) ? 0 : lastError();
    }

    int close() override {
        const HANDLE handle = handle_;
        // Cleared whether or not CloseHandle succeeds, so that the destructor does not close the
        // same handle value a second time.
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) ? 0 : lastError();
    }

    int requireSeekable() override {
        // The type is asked for instead of trying a seek, because seeking has no meaning on a pipe
        // or a character device and its result there cannot be relied on.
        const DWORD type = GetFileType(handle_);
        if (type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR) return ERROR_SEEK_ON_DEVICE;
        return 0;
    }

    int size(uint64_t& bytes) override {
        LARGE_INTEGER length;
        if (!GetFileSizeEx(handle_, &length)) return lastError();
        bytes = static_cast<uint64_t>(length.QuadPart);
        return 0;
    }

private:
    HANDLE handle_;
};

class WindowsOutputFile final : public OutputFile {
public:
    WindowsOutputFile(HANDLE handle, bool owned) : handle_(handle), owned_(owned) {
        DWORD mode = 0;
        // A character device need not be a console: NUL is one too. Only a console answers
        // GetConsoleMode, so the call serves as the test and the mode itself is not used.
        terminal_ = handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
                    GetConsoleMode(handle, &mode);
    }
    ~WindowsOutputFile() override {
        if (owned_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }

    long long write(const uint8_t* source, size_t n) override {
        // GetStdHandle gives null when the process has no such stream, as a program started
        // without a console may not, and INVALID_HANDLE_VALUE when it fails. Such an object can
        // still be built, and each write to it reports the error.
        if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return -static_cast<long long>(ERROR_INVALID_HANDLE);
        DWORD put = 0;
        if (!WriteFile(handle_, source, static_cast<DWORD>(std::min(n, kMaxTransfer)), &put, nullptr))
            return -static_cast<long long>(GetLastError());
        return put;
    }

    int close() override {
        // A standard handle belongs to the process and stays usable, so there is nothing to do.
        if (!owned_) return 0;
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) ? 0 : lastError();
    }

    bool isTerminal() const override { return terminal_; }

    unsigned columns() const override {
        CONSOLE_SCREEN_BUFFER_INFO information;
        if (!terminal_ || !GetConsoleScreenBufferInfo(handle_, &information)) return 0;
        // Both edges are inclusive: a window from column 0 to 79 is 80 wide. The visible window is
        // measured, not the screen buffer, which can be wider.
        const int width = information.srWindow.Right - information.srWindow.Left + 1;
        return width > 0 ? static_cast<unsigned>(width) : 0;
    }

private:
    HANDLE handle_;
    bool owned_;
    bool terminal_ = false;
};

// A file the system deletes when its handle closes, however the process
// ends.  Opened for appending only, so every write goes to the end after
// a rewind.
class WindowsTemporaryFile final : public TemporaryFile {
public:
    explicit WindowsTemporaryFile(HANDLE handle) : handle_(handle) {}
    ~WindowsTemporaryFile() override {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }

    long long write(const uint8_t* source, size_t n) override {
        DWORD put = 0;
        if (!WriteFile(handle_, source, static_cast<DWORD>(std::min(n, kMaxTransfer)), &put, nullptr))
            return -static_cast<long long>(GetLastError());
        return put;
    }

    int rewind() override {
        LARGE_INTEGER start;
        start.QuadPart = 0;
        // This places the next read at the start; later writes are still appended.
        return SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN) ? 0 : lastError();
    }

    long long read(uint8_t* destination, size_t n) override {
        DWORD got = 0;
        if (!ReadFile(handle_, destination, static_cast<DWORD>(std::min(n, kMaxTransfer)), &got, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF) return 0;
            return -static_cast<long long>(error);
        }
        return got;
    }

    int close() override {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) ? 0 : lastError();
    }

private:
    HANDLE handle_;
};

// Tells apart the temporary files of one process and its threads.
std::atomic<unsigned long long> temporaryCount{0};

// The volume and the 64-bit file index of a file, which name it whatever
// the spelling of its path.
bool identify(const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
    std::wstring wide;
    int error = 0;
    if (!wideName(path, wide, error)) return false;
    // Asking for no access rights is enough to read a file's identity, and works where opening it
    // for reading would be refused. Backup semantics are what let a folder be opened, and links
    // are followed to their target.
    const HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    return known;
}

class WindowsFileSystem final : public FileSystem {
public:
    WindowsFileSystem()
        : standardOutput_(std::make_unique<WindowsOutputFile>(GetStdHandle(STD_OUTPUT_HANDLE), false)),
          standardError_(std::make_unique<WindowsOutputFile>(GetStdHandle(STD_ERROR_HANDLE), false)) {}

    int openInput(const std::string& path, std::unique_ptr<InputFile>& file) override {
        std::wstring wide;
        int error = 0;
        if (!wideName(path, wide, error)) return error;
        // A directory opens too, with backup semantics, and fails at its first read.
        const HANDLE handle =
            CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so a null test would
        // miss it. The caller's file is set only after this check.
        if (handle == INVALID_HANDLE_VALUE) return lastError();
        file = std::make_unique<WindowsInputFile>(handle);
        return 0;
    }

    int createOutput(const std::string& path, std::unique_ptr<OutputFile>& file) override {
        std::wstring wide;
        int error = 0;
        if (!wideName(path, wide, error)) return error;
        // Others may read the file while it is being written, but a second open for writing fails.
        // An existing file is emptied.
        const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return lastError();
        file = std::make_unique<WindowsOutputFile>(handle, true);
        return 0;
    }

    int createFolder(const std::string& path) override {
        std::wstring wide;
        int error = 0;
        if (!wideName(path, wide, error)) return error;
        if (CreateDirectoryW(wide.c_str(), nullptr)) return 0;
        // Taken before GetFileAttributesW, which may replace the thread's last error. A folder
        // that exists already counts as created, while a file of that name gives
        // ERROR_ALREADY_EXISTS.
        const int failure = lastError();
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (failure == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return 0;
        return failure;
    }

    bool sameFile(const std::string& first, const std::string& second) override {
        BY_HANDLE_FILE_INFORMATION a{};
        BY_HANDLE_FILE_INFORMATION b{};
        // If either path cannot be opened and identified the answer is false, so false may also
        // mean that the question could not be settled.
        if (!identify(first, a) || !identify(second, b)) return false;
        return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
               a.nFileIndexLow == b.nFileIndexLow;
    }

    int pathKind(const std::string& path, PathKind& kind) override {
        // Set first, so that each early return below leaves Missing behind, whether it reports
        // success or an error.
        kind = PathKind::Missing;
        std::wstring wide;
        int error = 0;
        if (!wideName(path, wide, error)) return error;
        // These attributes describe a link itself, not its target, which is why a reparse point
        // needs the second look below.
        DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD failure = GetLastError();
            return isMissing(failure) ? 0 : static_cast<int>(failure);
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            // A link: what it points to, through a handle that follows it.
            const HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            // A link whose target is gone ends here and counts as Missing, with 0 returned.
            if (handle == INVALID_HANDLE_VALUE) {
                const DWORD failure = GetLastError();
                return isMissing(failure) ? 0 : static_cast<int>(failure);
            }
            BY_HANDLE_FILE_INFORMATION information{};
            const bool known = GetFileInformationByHandle(handle, &information) != 0;
            // Read before CloseHandle, which could overwrite the last error.
            const int failure = known ? 0 : lastError();
            CloseHandle(handle);
            if (!known) return failure;
            attributes = information.dwFileAttributes;
        }
        kind = kindOfAttributes(attributes);
        return 0;
    }

    int listFolder(const std::string& path, std::vector<FolderEntry>& entries) override {
        std::wstring wide;
        int error = 0;
        if (!wideName(path, wide, error)) return error;
        // The search needs a pattern: "a" becomes "a\*". After a colon no separator is added, so
        // "C:" becomes "C:*", the drive's current folder, where "C:\*" would list its root.
        if (wide.back() != L'\\' && wide.back() != L'/' && wide.back() != L':') wide += L'\\';
        wide += L'*';
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                               FIND_FIRST_EX_LARGE_FETCH);
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD failure = GetLastError();
            // A drive's root holds no "." and "..": with no entry it is empty.
            return failure == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(failure);
        }
        do {
            const wchar_t* name = found.cFileName;
            // In a do-while loop, continue goes to the condition, so FindNextFileW still moves on
            // to the next entry.
            if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) continue;
            std::string narrow = narrowName(name);
            // A name that fails to convert is left out: no path could name it.
            if (narrow.empty()) continue;
            const DWORD attributes = found.dwFileAttributes;
            // Links are listed as Other without being followed, unlike in pathKind, so a walk that
            // enters only Folder entries cannot be led round in a circle by a link to a parent.
            entries.push_back({std::move(narrow), (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                                                      ? PathKind::Other
                                                      : kindOfAttributes(attributes)});
        } while (FindNextFileW(search, &found));
        // The loop ends both after the last entry and on failure, and the last error tells which;
        // it has to be read before FindClose can change it. Entries found before a failure stay in
        // the list.
        const DWORD failure = GetLastError();
        const bool closed = FindClose(search) != 0;
        if (failure != ERROR_NO_MORE_FILES) return static_cast<int>(failure);
        return closed ? 0 : lastError();
    }

    int createTemporary(std::unique_ptr<TemporaryFile>& file) override {
        wchar_t folder[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
        if (length == 0) return lastError();
        // On success the length excludes the NUL; if the buffer is too small it is the size
        // needed, and folder then holds no usable path.
        if (length > MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
        for (int attempt = 0;; ++attempt) {
            // The folder from GetTempPathW ends in a backslash, so the name follows directly, as
            // in "korva-1234-0.tmp" for the first file of process 1234. fetch_add gives each call
            // its own number, also when threads call at once.
            const std::wstring name = std::wstring(folder, length) + L"korva-" +
                                      std::to_wstring(GetCurrentProcessId()) + L"-" +
                                      std::to_wstring(temporaryCount.fetch_add(1)) + L".tmp";
            // CREATE_NEW fails if the name is taken, so an existing file is never reused.
            // FILE_APPEND_DATA without the right to write elsewhere makes each write an append,
            // DELETE is required by delete-on-close, and the sharing mode of 0 keeps other opens
            // out.
            const HANDLE handle =
                CreateFileW(name.c_str(), GENERIC_READ | FILE_APPEND_DATA | DELETE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (handle != INVALID_HANDLE_VALUE) {
                file = std::make_unique<WindowsTemporaryFile>(handle);
                return 0;
            }
            // A name left by an earlier process of the same number: the next one.
            const DWORD failure = GetLastError();
            // Only a taken name is worth another try; any other error would recur. Attempts run
            // from 0 to 100, so the 101st taken name ends the search with its error.
            if ((failure != ERROR_FILE_EXISTS && failure != ERROR_ALREADY_EXISTS) || attempt >= 100)
                return static_cast<int>(failure);
        }
    }

    OutputFile& standardOutput() override { return *standardOutput_; }
    OutputFile& standardError() override { return *standardError_; }

    // A Win32 number, so that it can be reported in the same way as the other errors of this file
    // system.
    int outOfMemoryError() const override { return ERROR_NOT_ENOUGH_MEMORY; }

private:
    std::unique_ptr<OutputFile> standardOutput_;
    std::unique_ptr<OutputFile> standardError_;
};

}  // namespace

std::unique_ptr<FileSystem> makePlatformFileSystem() { return std::make_unique<WindowsFileSystem>(); }

}  // namespace wad
