// orvane-bench-read-floor: the least a listing of a folder of messages can do. Lists
// the folder's *.eml entries, reads every file whole into one reused buffer and adds
// up its bytes (each byte touched once), then prints the file count and the sum so the
// work cannot be optimised away. Compared, process against process, with
// "orvane-eml2nsf-cli list DIR" over the same folder.
//
//   orvane-bench-read-floor DIR

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct CDirCloser {
    void operator()(DIR* pDir) const { ::closedir(pDir); }
};

bool EndsWithEml(std::string_view name)
{
    return name.size() > 4 && name.substr(name.size() - 4) == ".eml";
}

// Adds up the bytes of one file; false when it cannot be read.
bool SumFile(const std::string& path, std::vector<unsigned char>& buffer, uint64_t& nSum)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool bOk = true;
    for (;;) {
        const ssize_t nGot = ::read(fd, buffer.data(), buffer.size());
        if (nGot < 0 && errno == EINTR)
            continue;
        if (nGot <= 0) {
            bOk = nGot == 0;
            break;
        }
        for (ssize_t i = 0; i < nGot; ++i)
            nSum += buffer[static_cast<size_t>(i)];
    }
    ::close(fd);
    return bOk;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::unique_ptr<DIR, CDirCloser> pDir(::opendir(folder.c_str()));
    if (!pDir) {
        std::fprintf(stderr, "%s: %s\n", folder.c_str(), std::strerror(errno));
        return 1;
    }
    std::vector<unsigned char> buffer(size_t{1} << 20);
    uint64_t nSum = 0;
    int64_t nFiles = 0;
    while (const dirent* pEntry = ::readdir(pDir.get())) {
        if (!EndsWithEml(pEntry->d_name))
            continue;
        if (SumFile(folder + '/' + pEntry->d_name, buffer, nSum))
            ++nFiles;
    }
    std::printf("%lld files, byte sum %llu\n", static_cast<long long>(nFiles), static_cast<unsigned long long>(nSum));
    return 0;
}
