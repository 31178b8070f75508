#include "worker/IdDatabaseFetch.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "vek/json/vek_json.h"
#include "vek/streams/IBlockingStream.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/streams/VekMemStreamFactory.h"
#include "vek/text/numstr.h"
#include "vek/text/vekm_utf8.h"
#include "worker/Worker.h"

const char IdDatabaseFetch::kTooLarge[] = "the file is larger than 4 MiB, far more than a disc database needs";

namespace {

const char kInvalidDatabase[] =
    "Got invalid JSON back from server when querying for disc database.  This is probably a server problem.";

// A memory stream that takes no more than a bound: the server's
// Content-Length (up to 4 GiB) must not decide how much is held. A write past
// the bound is refused, which fails the download, and remembered, so the
// failure can be told apart from any other.
class CappedMemStream final : public IBlockingStream {
public:
    explicit CappedMemStream(uint64_t cap) : inner_(VekMemStreamFactory::CreateInstance()), cap_(cap) {}

    uint32_t Read(void* destination, uint32_t length) override { return inner_->Read(destination, length); }
    uint32_t Write(const void* source, uint32_t length) override {
        if (inner_->GetPosition() + length > cap_) {
            overflowed_ = true;
            return 0;
        }
        return inner_->Write(source, length);
    }
    bool Seek(int64_t offset, seek_type origin) override { return inner_->Seek(offset, origin); }
    uint64_t GetLength() override { return inner_->GetLength(); }
    uint64_t GetPosition() override { return inner_->GetPosition(); }
    bool CanRead() override { return true; }
    bool CanWrite() override { return true; }
    bool CanSeek() override { return true; }

    bool Overflowed() const { return overflowed_; }

private:
    std::shared_ptr<IBlockingStream> inner_;
    uint64_t cap_;
    bool overflowed_ = false;
};

// False when the text is not JSON. Members in document order, so a later
// member wins over an earlier one with the same number; keys that read as 0
// (no digits) are skipped. A root that is not an object, or a name that is
// not a string, throws "Invalid JSON cast". The stream is emptied first, so
// that the text and the tree are not held at the same time as the raw bytes.
bool ParseIdNames(std::unique_ptr<CappedMemStream>& stream, IdDatabaseFetch::IdNames& names) {
    stream->Seek(0, VEK_SEEK_START);
    std::string text = StreamHelpers::StreamToString(stream.get());
    stream.reset();
    std::shared_ptr<vek_json_generic> root;
    {
        vek_json json;
        root = json.parse(text.data(), static_cast<uint32_t>(text.size()));
    }
    std::string().swap(text);
    if (!root) return false;
    for (const vek_json_keypair& member : root->ToObject()->GetChildren()) {
        const uint32_t id = numstr::ToUint32(vekm::ToUTF8Ex(member.key));
        if (id == 0) continue;
        names[id] = vekm::ToUTF8Ex(member.value->ToString()->GetValue());
    }
    return true;
}

bool Download(const std::string& url, CappedMemStream& stream, const std::atomic<bool>* cancel,
              std::vector<std::string>& log) {
    // Each request gets validators of its own, both empty: nothing is cached,
    // and the first file's Last-Modified sent with the second request makes
    // a server whose second file is no newer (Python's http.server, for one)
    // answer 304 with no body, which would lose every player name.
    std::string lastModified;
    std::string etag;
    try {
        Worker::DownloadFileToStream(&stream, url, lastModified, etag, cancel);
        return true;
    } catch (const std::exception&) {
        std::string line = "Download failed from: " + url;
        if (stream.Overflowed()) line += std::string(": ") + IdDatabaseFetch::kTooLarge;
        log.push_back(line);
        return false;
    }
}

}  // namespace

IdDatabaseFetch::IdDatabaseFetch(const std::string& discUrl, const std::string& playerUrl)
    : discUrl_(discUrl), playerUrl_(playerUrl) {
    started_ = vek_create_thread(&thread_, Entry, this);
    if (!started_) {
        result_.log.push_back("Unable to start the disc database download");
        finished_ = true;
    }
}

IdDatabaseFetch::~IdDatabaseFetch() {
    cancel_ = true;
    if (started_) vek_wait_thread(thread_);
}

IdDatabaseFetch::Result IdDatabaseFetch::TakeResult() {
    Result out = std::move(result_);
    result_ = Result();
    return out;
}

void* IdDatabaseFetch::Entry(void* fetch) {
    static_cast<IdDatabaseFetch*>(fetch)->Run();
    return nullptr;
}

void IdDatabaseFetch::Run() {
    // Nothing may leave the thread: whatever goes wrong is the attempt's
    // log, and finished_ is set last whatever happened.
    try {
        auto discStream = std::make_unique<CappedMemStream>(kMaxFileBytes);
        auto playerStream = std::make_unique<CappedMemStream>(kMaxFileBytes);
        if (Download(discUrl_, *discStream, &cancel_, result_.log) &&
            Download(playerUrl_, *playerStream, &cancel_, result_.log)) {
            IdNames discNames;
            IdNames playerNames;
            if (ParseIdNames(discStream, discNames) && ParseIdNames(playerStream, playerNames)) {
                result_.discNames.swap(discNames);
                result_.playerNames.swap(playerNames);
                result_.loaded = true;
            } else {
                result_.log.push_back(kInvalidDatabase);
            }
        }
    } catch (const std::exception& e) {
        // A name that is not a string, or a root that is not an object.
        result_.log.push_back(std::string("Unexpected exception: ") + e.what());
    }
    if (!result_.loaded) {
        result_.discNames.clear();
        result_.playerNames.clear();
    }
    finished_ = true;
}
