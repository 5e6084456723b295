/*
 * Gathers the results of a run's sessions in memory and renders them as JSON, reading each item's
 * output file back to measure and hash it. Text does that work on every call and takes the current
 * time as the end of the run, so it belongs after the outputs are complete. Write builds the whole
 * text first and then hands it to the file helper in one piece.
 */
#include "session/URunManifest.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <fstream>

#include "UVersion.h"
#include "platform/UExceptions.h"
#include "platform/UFileUtil.h"
#include "writers/UJsonWriter.h"

namespace {

// Empty text gives an empty JSON string; a field that should be null then goes through orNull in
// Text.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    AppendJsonEscaped(out, text);
    return out + "\"";
}

std::string UtcTime(std::chrono::system_clock::time_point when) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Size and SHA-256 (lower-case hex) of a regular file; false for anything else (a pipe,
// standard output, a file that is gone).
bool FileDigest(const std::string& path, uint64_t& bytes, std::string& sha256) {
    struct stat info {};
    // The kind is checked before the file is opened, since opening a pipe could block. stat
    // follows links, so a link to a regular file is digested.
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    char buffer[1 << 16];
    bytes = 0;
    // The last block is usually short: read then fails but gcount still tells its bytes. A file of
    // 70000 bytes gives 65536, then 4464, then 0, which ends the loop. An empty file skips the
    // loop and still gets a digest, with a size of 0.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        EVP_DigestUpdate(context, buffer, static_cast<size_t>(in.gcount()));
        bytes += static_cast<uint64_t>(in.gcount());
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    sha256.clear();
    for (unsigned int i = 0; i < length; ++i) {
        // Two digits and the terminating null; the padding keeps a byte of 10 as "0a", so 32 bytes
        // always make 64 characters.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        sha256 += hex;
    }
    return true;
}

}  // namespace

TRunManifest::TRunManifest(std::string path)
    : path_(std::move(path)), started_(std::chrono::system_clock::now()) {}

void TRunManifest::SetDatabase(const std::string& server, const std::string& database) {
    server_ = server;
    database_ = database;
}

void TRunManifest::AddSession(const std::string& sessionFile, const std::string& snapshot,
                              const std::vector<TItemResult>& items) {
    // The entry holds its own copy of the items, so later changes to the caller's list do not
    // reach the manifest.
    sessions_.push_back({sessionFile, snapshot, items});
}

std::string TRunManifest::Text(int exitCode) const {
    auto orNull = [](const std::string& text) { return text.empty() ? "null" : Quoted(text); };
    std::string out = "{\n";
    out += "  \"program\": \"vellmar\",\n  \"version\": " + Quoted(VELLMAR_VERSION) + ",\n";
    out += "  \"started\": " + Quoted(UtcTime(started_)) + ",\n";
    out += "  \"ended\": " + Quoted(UtcTime(std::chrono::system_clock::now())) + ",\n";
    out += "  \"exit_code\": " + std::to_string(exitCode) + ",\n";
    out += "  \"server\": " + orNull(server_) + ",\n  \"database\": " + orNull(database_) + ",\n";
    out += "  \"sessions\": [";
    for (size_t s = 0; s < sessions_.size(); ++s) {
        const TSessionEntry& session = sessions_[s];
        // The comma goes before each entry but the first, so none trails the last one, which JSON
        // forbids.
        out += s ? ",\n" : "\n";
        out += "    {\n      \"session\": " + Quoted(session.File) + ",\n";
        out += "      \"snapshot\": " + orNull(session.Snapshot) + ",\n      \"items\": [";
        for (size_t i = 0; i < session.Items.size(); ++i) {
            const TItemResult& item = session.Items[i];
            uint64_t bytes = 0;
            std::string sha256;
            // An item without an output has an empty path, which fails here; its size and hash are
            // then written as null.
            bool digested = FileDigest(item.Output, bytes, sha256);
            out += i ? ",\n" : "\n";
            out += "        {\"source\": " + Quoted(item.Source) +
                   ", \"output\": " + orNull(item.Output) +
                   ", \"rows\": " + std::to_string(item.Rows) +
                   ", \"rows_failed\": " + std::to_string(item.FailedRows) +
                   ", \"bytes\": " + (digested ? std::to_string(bytes) : "null") +
                   ", \"sha256\": " + (digested ? Quoted(sha256) : "null") +
                   ", \"status\": " + Quoted(item.Status) + "}";
        }
        // An empty list closes on its own line as "[]"; a filled one closes on a new line.
        out += session.Items.empty() ? "]\n    }" : "\n      ]\n    }";
    }
    out += sessions_.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

void TRunManifest::Write(int exitCode) const {
    FileUtil::WriteAllBytesAtomic(path_, Text(exitCode));
}
