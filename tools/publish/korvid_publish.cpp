// korvid-publish: makes what an update server publishes for Korvid Manager.
//
//   korvid-publish keygen --private PRIVATE.pem --public PUBLIC.pem
//   korvid-publish control --out control.json [--serial N] [--expires TIME | --valid-days D]
//                          [--item CHANNEL PART VERSION FILE URL]...
//   korvid-publish envelope --key PRIVATE.pem --in PAYLOAD --out OUT.pk3 [--name NAME]
//
// The envelope is the signed zip archive that the manager's worker fetches
// and verifies (worker/WorkerEnvelope.cpp); the facts both sides must share
// are in worker/EnvelopeFormat.h. README.md beside this file explains the
// whole publishing round.
//
// Blowfish is only offered by OpenSSL 3 as deprecated low-level calls; the
// envelope format needs it, so the deprecation is silenced for this file.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <minizip/zip.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/blowfish.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "updater/CtrlFile.h"
#include "vek/text/numstr.h"
#include "vek/streams/FileReplacer.h"
#include "vek/crypto/OpenSslHandles.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/files/VekFileIO.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/crypto/VekSha512.h"
#include "vek/json/vek_json.h"
#include "vek/files/vek_private_file.h"
#include "vek/text/vekm_bytes.h"
#include "vek/text/vekm_text.h"
#include "vek/text/vekm_utf8.h"
#include "vek/threads/vek_clock.h"
#include "worker/EnvelopeFormat.h"

namespace {

namespace ef = envelope_format;

// Turns command-line arguments into a new key pair, a control file describing downloadable builds,
// or a signed and encrypted archive around a payload. main picks a handler by the first argument,
// and the handler takes its options one by one from a shared Arguments cursor. In a publishing
// round the output of one step feeds the next: Keygen's private key and Control's JSON text are
// what Envelope reads. Failures travel as exceptions up to main, which maps them to exit codes.
// Results reach their final names only after everything before has succeeded.
const char kUsage[] =
    "usage:\n"
    "  korvid-publish keygen --private PRIVATE.pem --public PUBLIC.pem\n"
    "  korvid-publish control --out control.json [--serial N] [--expires TIME | --valid-days D]\n"
    "                         [--item CHANNEL PART VERSION FILE URL]...\n"
    "      N: the file's serial number, higher than that of any file published before\n"
    "      (default: now, in seconds since 1970); TIME: when the file goes stale, in seconds\n"
    "      since 1970, 0 for never; D: days from now until then (default 90)\n"
    "      CHANNEL: dev or stable; PART: win32, linux_x86, mac_osx (manager builds) or pi\n"
    "      (launcher archive); VERSION: major.minor.build; FILE: the archive as it will be\n"
    "      served (its length and SHA-512 go into the entry); URL: where it is served (http://)\n"
    "  korvid-publish envelope --key PRIVATE.pem --in PAYLOAD --out OUT.pk3 [--name NAME]\n"
    "      NAME: the member names' stem, by default the file name of PAYLOAD (control.json)\n";

// Wrong use of the command line: the usage text follows the message.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Bytes = std::vector<uint8_t>;

// --- arguments ---

class Arguments {
public:
    // Copies argv from index first onwards; main passes 2, which skips the program name and the
    // command.
    Arguments(int argc, char** argv, int first) {
        for (int i = first; i < argc; ++i) list_.emplace_back(argv[i]);
    }
    bool Done() const { return next_ >= list_.size(); }
    // Takes the next argument whatever it looks like, so in "--out --serial 5" the text "--serial"
    // becomes the value of --out and "5" is then refused as an unknown option. The text in what
    // only serves the message when the list has run out.
    std::string Next(const std::string& what) {
        if (Done()) throw UsageError("missing " + what);
        return list_[next_++];
    }

private:
    std::vector<std::string> list_;
    size_t next_ = 0;
};

// An empty target stands for "not given yet". That is why an empty value is refused: once stored,
// it could not be told from a missing option, and neither the check for repeats nor Require would
// work.
void SetOnce(std::string& target, const std::string& option, const std::string& value) {
    if (!target.empty()) throw UsageError(option + " given twice");
    if (value.empty()) throw UsageError(option + " needs a value");
    target = value;
}

void Require(const std::string& value, const std::string& option) {
    if (value.empty()) throw UsageError(option + " is required");
}

// --- files ---

std::string ReadFile(const std::string& path) {
    std::shared_ptr<IBlockingStream> stream = VekFileStreamFactory::GetInstance(path, VEK_OPEN_READ);
    if (!stream) throw std::runtime_error("cannot read " + path);
    // The string carries the bytes with their count, so binary payloads may pass through here as
    // well as PEM text.
    return StreamHelpers::StreamToString(stream.get());
}

// The whole file replaced in one step: an interrupted run leaves the old one.
void WriteFile(const std::string& path, const std::string& bytes) {
    const std::wstring target = vekm::str_conv(path);
    if (FileReplacer::Replace(target, target + L".tmp", bytes) != FileReplacer::Result::Done) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string OpenSslError() {
    // Takes the oldest entry off this thread's OpenSSL error queue, which is usually the one
    // nearest the cause. Call it right after the failure, before other OpenSSL calls add or clear
    // entries.
    const unsigned long code = ERR_get_error();
    if (code == 0) return "unknown reason";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// --- keys ---

PkeyPtr ReadPrivateKey(const std::string& path) {
    const std::string pem = ReadFile(path);
    // The BIO reads straight from pem's memory without copying it, so pem must outlive bio.
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    // An empty password callback: an encrypted key fails instead of prompting.
    PkeyPtr key(bio ? PEM_read_bio_PrivateKey(
                          bio.get(), nullptr, [](char*, int, int, void*) { return 0; }, nullptr)
                    : nullptr);
    if (!key) throw std::runtime_error(path + " is not an unencrypted private key in PEM form");
    // A key restricted to RSA-PSS counts as another type here and is refused too, which matters
    // because SignRaw needs PKCS #1 v1.5 padding.
    if (!EVP_PKEY_is_a(key.get(), "RSA")) throw std::runtime_error(path + " is not an RSA key");
    const int bits = EVP_PKEY_get_bits(key.get());
    if (bits != ef::kKeyBits) {
        throw std::runtime_error(path + " is a " + std::to_string(bits) + "-bit key; envelopes need a " +
                                 std::to_string(ef::kKeyBits) + "-bit RSA key");
    }
    return key;
}

// Writes either half of the key as PEM text. The private half is written with no cipher and no
// password, the only form that ReadPrivateKey accepts.
std::string KeyToPem(EVP_PKEY* key, bool privateHalf) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    const int ok = privateHalf ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                               : PEM_write_bio_PUBKEY(bio.get(), key);
    if (!bio || ok != 1) throw std::runtime_error("cannot encode the key: " + OpenSslError());
    char* data = nullptr;
    // data points into the BIO's own buffer, which has no closing zero and goes away with bio;
    // hence the copy by length.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(length));
}

// One RSA block with PKCS #1 v1.5 type 1 padding around data, made with the
// private key (no digest is set, so data is padded as it is).
Bytes SignRaw(EVP_PKEY* key, const uint8_t* data, size_t length) {
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new(key, nullptr));
    // The block is as long as the key's modulus, and the padding takes at least 11 bytes of it. A
    // 2048-bit key, for instance, gives 256-byte blocks that hold at most 245 bytes of data.
    // Longer data makes EVP_PKEY_sign fail.
    size_t size = static_cast<size_t>(EVP_PKEY_get_size(key));
    Bytes block(size);
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_sign(ctx.get(), block.data(), &size, data, length) <= 0) {
        throw std::runtime_error("RSA signing failed: " + OpenSslError());
    }
    // size went in as the room available and came back as the number of bytes written.
    block.resize(size);
    return block;
}

// --- keygen ---

int Keygen(Arguments& args) {
    std::string privatePath;
    std::string publicPath;
    while (!args.Done()) {
        const std::string option = args.Next("option");
        if (option == "--private") {
            SetOnce(privatePath, option, args.Next("the --private file"));
        } else if (option == "--public") {
            SetOnce(publicPath, option, args.Next("the --public file"));
        } else {
            throw UsageError("unknown option " + option);
        }
    }
    Require(privatePath, "--private");
    Require(publicPath, "--public");

    // The bit count travels through a variable argument list, where nothing converts it: OpenSSL
    // reads a size_t there, so the cast has to stay.
    PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(ef::kKeyBits)));
    if (!key) throw std::runtime_error("key generation failed: " + OpenSslError());
    // The private half goes first. If it cannot be created, the public file has not been touched
    // and still belongs to the key already in use.
    if (!vek_write_private_file(privatePath, KeyToPem(key.get(), true))) {
        throw std::runtime_error("cannot create " + privatePath + " (an existing key is never overwritten)");
    }
    WriteFile(publicPath, KeyToPem(key.get(), false));
    std::printf("wrote %s (keep it secret) and %s\n", privatePath.c_str(), publicPath.c_str());
    return 0;
}

// --- control ---

struct Item {
    int64_t major = 0;
    int64_t minor = 0;
    int64_t build = 0;
    std::string sha512;
    int64_t length = 0;
    std::string url;
};

// Accepts digits only, so signs, spaces and further dots are refused. Eighteen digits stay below
// the limit of int64_t (about 9.22e18), so stoll cannot overflow. The version argument is the
// whole text, for the message.
int64_t ParsePart(const std::string& text, const std::string& version) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
        throw UsageError("version " + version + " is not major.minor.build");
    }
    return std::stoll(text);
}

void ParseVersion(const std::string& version, Item& item) {
    const size_t first = version.find('.');
    const size_t second = first == std::string::npos ? first : version.find('.', first + 1);
    if (second == std::string::npos) throw UsageError("version " + version + " is not major.minor.build");
    item.major = ParsePart(version.substr(0, first), version);
    item.minor = ParsePart(version.substr(first + 1, second - first - 1), version);
    item.build = ParsePart(version.substr(second + 1), version);
}

// Hashes and counts the archive in blocks, so its size does not matter for memory. The figures
// describe the file as it is now: an archive changed afterwards no longer matches its entry.
void DigestFile(const std::string& path, Item& item) {
    std::shared_ptr<IBlockingStream> stream = VekFileStreamFactory::GetInstance(path, VEK_OPEN_READ);
    if (!stream) throw std::runtime_error("cannot read " + path);
    VekSha512 sha;
    uint8_t block[65536];
    int64_t total = 0;
    for (;;) {
        const uint32_t got = stream->Read(block, sizeof block);
        sha.Update(block, got);
        total += got;
        // A block that is not full ends the loop. A file of 130000 bytes takes reads of 65536 and
        // 64464; one of exactly 65536 takes a second read that returns 0.
        if (got < sizeof block) break;
    }
    // A read that fails midway also looks like a short block. Comparing with the stream's length
    // keeps the hash of a truncated read out of the control file.
    if (total != static_cast<int64_t>(stream->GetLength())) throw std::runtime_error("cannot read all of " + path);
    uint8_t digest[VekSha512::kDigestSize];
    if (!sha.Finish(digest)) throw std::runtime_error("SHA-512 failed");
    item.sha512 = vekm::bin2hex(digest, sizeof digest);
    item.length = total;
}

// Builds the entry as {"ver": {"major", "minor", "build"}, "sha512", "length", "url"}, with the
// hash as hexadecimal text and the length in bytes.
std::shared_ptr<vek_json_object> ItemToJson(const Item& item) {
    auto ver = vek_json_object::GetInstance();
    ver->GetChildren().push_back({L"major", vek_json_int::GetInstance(item.major)});
    ver->GetChildren().push_back({L"minor", vek_json_int::GetInstance(item.minor)});
    ver->GetChildren().push_back({L"build", vek_json_int::GetInstance(item.build)});
    auto section = vek_json_object::GetInstance();
    section->GetChildren().push_back({L"ver", ver});
    section->GetChildren().push_back({L"sha512", vek_json_string::GetInstance(vekm::FromUTF8ExW(item.sha512))});
    section->GetChildren().push_back({L"length", vek_json_int::GetInstance(item.length)});
    section->GetChildren().push_back({L"url", vek_json_string::GetInstance(vekm::FromUTF8ExW(item.url))});
    return section;
}

// Seconds since 1970.
int64_t UnixNow() { return static_cast<int64_t>(vek_utc_filetime() / 10000000u) - 11644473600LL; }

// The same limits as in ParsePart: digits only, at most 18 of them, so the conversion cannot
// overflow. Zero passes; callers that cannot use it must refuse it themselves.
int64_t ParseCount(const std::string& text, const std::string& option) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
        throw UsageError(option + " needs a whole number, not " + text);
    }
    return std::stoll(text);
}

constexpr int64_t kDefaultValidDays = 90;
// 9999-12-31 23:59:59 UTC: a later expiry is no date at all, and days counted
// past it overflow long before they reach the limit of the number.
constexpr int64_t kLatestExpiry = 253402300799;

// The expiry the options ask for; 0 for never. Refused when it is past the
// last date there is; an expiry that is not in the future is only warned
// about, since it may be meant (a test of the manager's warning).
int64_t Expiry(const std::string& expiresText, const std::string& validDaysText, int64_t now) {
    int64_t expires = 0;
    if (!expiresText.empty()) {
        expires = ParseCount(expiresText, "--expires");
        if (expires > kLatestExpiry) throw UsageError("--expires " + expiresText + " is past the year 9999");
    } else {
        const int64_t validDays = validDaysText.empty() ? kDefaultValidDays : ParseCount(validDaysText, "--valid-days");
        // Divides the time left instead of multiplying the days, because an 18-digit count times
        // 86400 would overflow before it could be compared. With now at 1700000000, 251702300799
        // seconds remain, so 2913221 days are the most that is accepted.
        if (validDays > (kLatestExpiry - now) / 86400) {
            throw UsageError("--valid-days " + validDaysText + " puts the expiry past the year 9999");
        }
        expires = now + validDays * 86400;
    }
    // Zero means never and must not count as a past date. "--valid-days 0" gives exactly now,
    // which does get the warning.
    if (expires != 0 && expires <= now) {
        std::fprintf(stderr,
                     "korvid-publish: warning: the file expires on %s (UTC), which is not in the future: the "
                     "manager will report it as expired from the start\n",
                     numstr::DateOfUnixSeconds(expires).c_str());
    }
    return expires;
}

// Gathers and checks the options, then builds the JSON in a fixed order, so the order of the
// --item options does not affect the output. Each item's archive is read while the options are
// still being parsed.
int Control(Arguments& args) {
    static const char* const kChannels[] = {"dev", "stable"};
    static const char* const kManagerParts[] = {"win32", "linux_x86", "mac_osx"};
    std::string outPath;
    std::string serialText;
    std::string expiresText;
    std::string validDaysText;
    // channel -> part -> entry
    std::map<std::string, std::map<std::string, Item>> items;
    while (!args.Done()) {
        const std::string option = args.Next("option");
        if (option == "--out") {
            SetOnce(outPath, option, args.Next("the --out file"));
        } else if (option == "--serial") {
            SetOnce(serialText, option, args.Next("the --serial number"));
        } else if (option == "--expires") {
            SetOnce(expiresText, option, args.Next("the --expires time"));
        } else if (option == "--valid-days") {
            SetOnce(validDaysText, option, args.Next("the --valid-days count"));
        } else if (option == "--item") {
            const std::string channel = args.Next("CHANNEL of --item");
            const std::string part = args.Next("PART of --item");
            const std::string version = args.Next("VERSION of --item");
            const std::string file = args.Next("FILE of --item");
            const std::string url = args.Next("URL of --item");
            if (channel != "dev" && channel != "stable")
                throw UsageError("channel " + channel + " is not dev or stable");
            // "pi" is kept out of kManagerParts because its entry goes under "launcher" and not
            // under "manager".
            bool known = part == "pi";
            for (const char* p : kManagerParts) known = known || part == p;
            if (!known) throw UsageError("part " + part + " is not win32, linux_x86, mac_osx or pi");
            // The manager downloads over plain HTTP only; anything else could
            // never be fetched.
            if (url.compare(0, 7, "http://") != 0) throw UsageError("URL " + url + " does not start with http://");
            // Checked before the archive is hashed, so a repeated item fails at once and cannot
            // silently replace the first.
            if (items[channel].count(part)) throw UsageError(channel + " " + part + " given twice");
            Item item;
            ParseVersion(version, item);
            item.url = url;
            DigestFile(file, item);
            items[channel][part] = item;
        } else {
            throw UsageError("unknown option " + option);
        }
    }
    Require(outPath, "--out");
    // Expiry would prefer --expires and ignore the other option, so giving both is refused before
    // it is called.
    if (!expiresText.empty() && !validDaysText.empty()) throw UsageError("--expires and --valid-days both given");
    // Read once, so that the default serial and the expiry count from the same moment.
    const int64_t now = UnixNow();
    // The manager refuses a serial lower than one it has seen: the clock
    // makes a default that only grows, one file per second at most.
    const int64_t serial = serialText.empty() ? now : ParseCount(serialText, "--serial");
    if (serial == 0) throw UsageError("--serial must be above 0");
    const int64_t expires = Expiry(expiresText, validDaysText, now);

    auto v1 = vek_json_object::GetInstance();
    // Both channels are written even when no item names them. With a single "dev win32" item,
    // "stable" still appears, with an empty "manager" object; "launcher" appears only where there
    // is a pi entry.
    for (const char* channelKey : kChannels) {
        auto channel = vek_json_object::GetInstance();
        auto manager = vek_json_object::GetInstance();
        for (const char* part : kManagerParts) {
            auto found = items[channelKey].find(part);
            if (found != items[channelKey].end())
                manager->GetChildren().push_back({vekm::str_conv(part), ItemToJson(found->second)});
        }
        channel->GetChildren().push_back({L"manager", manager});
        auto pi = items[channelKey].find("pi");
        if (pi != items[channelKey].end()) {
            auto launcher = vek_json_object::GetInstance();
            launcher->GetChildren().push_back({L"pi", ItemToJson(pi->second)});
            channel->GetChildren().push_back({L"launcher", launcher});
        }
        v1->GetChildren().push_back({vekm::str_conv(channelKey), channel});
    }
    auto root = vek_json_object::GetInstance();
    root->GetChildren().push_back({L"serial", vek_json_int::GetInstance(serial)});
    // A file that never expires carries no "expires" member at all, rather than a zero.
    if (expires != 0) root->GetChildren().push_back({L"expires", vek_json_int::GetInstance(expires)});
    root->GetChildren().push_back({L"v1", v1});
    const std::string text = vek_json::dump(root);
    // The result is not needed, only the parse. It comes before WriteFile, so an exception here
    // leaves the previously published file in place.
    CtrlFile::CreateInstance(text);  // what the manager will read back
    WriteFile(outPath, text);
    std::printf("wrote %s\n", outPath.c_str());
    return 0;
}

// --- envelope ---

Bytes EncryptBody(const uint8_t* key, const std::string& payload) {
    // The worst case for data that does not compress. compress2 takes room as the space available
    // and sets it to the bytes used, by which the buffer is then cut.
    uLongf room = compressBound(static_cast<uLong>(payload.size()));
    Bytes plain(ef::kBodyHeaderLength + room);
    plain[0] = ef::kBodyVersion;
    // The length is cut to 32 bits, so kMaxPayloadLength, which Envelope checks first, has to stay
    // below 4 GiB.
    const std::string length = vekm::uint2bige32(static_cast<uint32_t>(payload.size()));
    std::memcpy(plain.data() + 1, length.data(), 4);
    if (compress2(plain.data() + ef::kBodyHeaderLength, &room, reinterpret_cast<const Bytef*>(payload.data()),
                  static_cast<uLong>(payload.size()), Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("compression failed");
    }
    plain.resize(ef::kBodyHeaderLength + room);

    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(ef::kBlowfishKeyLength), key);
    // The cipher updates the vector as it goes, so it works on a copy of the constant. As the
    // vector starts out the same each time, every envelope needs a fresh key: two bodies under one
    // key would begin with the same key stream.
    unsigned char iv[sizeof ef::kIv];
    std::memcpy(iv, ef::kIv, sizeof iv);
    int position = 0;
    // Cipher feedback works bytewise and adds no padding, so the body is exactly as long as the
    // plain text.
    Bytes body(plain.size());
    BF_cfb64_encrypt(plain.data(), body.data(), static_cast<long>(plain.size()), &schedule, iv, &position, BF_ENCRYPT);
    // Unlike a plain memset, this call is not removed by the optimiser although schedule is never
    // read again.
    OPENSSL_cleanse(&schedule, sizeof schedule);
    return body;
}

// Builds the archive under a temporary name and moves it to path only once it is complete, so a
// failure on the way leaves the earlier archive standing.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& members) {
    const std::string temp = path + ".tmp";
    if (VekFileIO::FileExists(temp)) VekFileIO::Delete(temp);
    zipFile zip = zipOpen64(temp.c_str(), APPEND_STATUS_CREATE);
    if (!zip) throw std::runtime_error("cannot create " + temp);
    // After the first failure ok stays false and the short-circuits skip the remaining zip calls,
    // leaving a single place to clean up.
    bool ok = true;
    for (const auto& member : members) {
        zip_fileinfo info{};
        // The month stays 0, which is January here: all members carry 1 January 1980, the earliest
        // date a zip entry can hold, and not the time of the run.
        info.tmz_date.tm_year = 1980;
        info.tmz_date.tm_mday = 1;
        // Stored: encrypted bytes and RSA blocks do not compress.
        ok = ok && zipOpenNewFileInZip64(zip, member.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) ==
                       ZIP_OK;
        ok =
            ok && zipWriteInFileInZip(zip, member.second.data(), static_cast<unsigned>(member.second.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first in the condition so that it runs even after a failure: it writes the
    // central directory and releases the handle, without which the temporary file would stay open
    // while being deleted.
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok) {
        VekFileIO::Delete(temp);
        throw std::runtime_error("cannot write " + temp);
    }
    VekFileIO::Move(path, temp);
}

// Makes one random Blowfish key per run, encrypts the payload with it, and uses the RSA key twice:
// on the Blowfish key and on the payload's digest. The reading side needs only the public key to
// undo both blocks.
int Envelope(Arguments& args) {
    std::string keyPath;
    std::string name;
    std::string inPath;
    std::string outPath;
    while (!args.Done()) {
        const std::string option = args.Next("option");
        if (option == "--key") {
            SetOnce(keyPath, option, args.Next("the --key file"));
        } else if (option == "--name") {
            SetOnce(name, option, args.Next("the --name value"));
        } else if (option == "--in") {
            SetOnce(inPath, option, args.Next("the --in file"));
        } else if (option == "--out") {
            SetOnce(outPath, option, args.Next("the --out file"));
        } else {
            throw UsageError("unknown option " + option);
        }
    }
    Require(keyPath, "--key");
    Require(inPath, "--in");
    Require(outPath, "--out");
    if (name.empty()) name = vekm::get_file_from_path(inPath);
    // The name becomes the stem of the zip member names, so it must not contain a folder. This
    // also catches an input path that yields no file name.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) throw UsageError("--name must be a file name");

    PkeyPtr key = ReadPrivateKey(keyPath);
    const std::string payload = ReadFile(inPath);
    if (payload.size() > ef::kMaxPayloadLength) {
        throw std::runtime_error(inPath + " is larger than the " + std::to_string(ef::kMaxPayloadLength) +
                                 " bytes the manager accepts");
    }
    // The name inside the envelope decides, not the input path: "--in new.json --name
    // control.json" is checked, while control.json packed under another name is not.
    if (name == "control.json") {
        try {
            CtrlFile::CreateInstance(payload);
        } catch (const std::exception& e) {
            throw std::runtime_error(inPath + " is not a control file the manager can read: " + e.what());
        }
    }

    uint8_t blowfishKey[ef::kBlowfishKeyLength];
    if (RAND_bytes(blowfishKey, sizeof blowfishKey) != 1)
        throw std::runtime_error("no random bytes: " + OpenSslError());
    // Must use the key before it is wiped below, as must EncryptBody.
    Bytes wrappedKey = SignRaw(key.get(), blowfishKey, sizeof blowfishKey);
    Bytes body = EncryptBody(blowfishKey, payload);
    OPENSSL_cleanse(blowfishKey, sizeof blowfishKey);

    // SignRaw sets no digest, so OpenSSL does not add the header that names the hash algorithm; it
    // has to be put before the digest by hand.
    Bytes digestInfo(ef::kDigestInfoPrefix, ef::kDigestInfoPrefix + sizeof ef::kDigestInfoPrefix);
    // Taken over the payload as read, not over its compressed or encrypted form, so a reader must
    // decrypt and unpack the body before it can check the signature.
    const std::string digest = VekSha512::Compute(payload.data(), payload.size());
    // A digest of any other length counts as a failure, so that it never gets signed.
    if (digest.size() != ef::kDigestLength) throw std::runtime_error("SHA-512 failed");
    digestInfo.insert(digestInfo.end(), digest.begin(), digest.end());
    Bytes signature = SignRaw(key.get(), digestInfo.data(), digestInfo.size());

    WriteZip(outPath, {{name + ef::kKeySuffix, wrappedKey},
                       {name + ef::kBodySuffix, body},
                       {name + ef::kSignatureSuffix, signature}});
    std::printf("wrote %s\n", outPath.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // A missing command is an error with exit code 2, whereas asking for help prints the same
        // text to standard output and returns 0.
        if (argc < 2) throw UsageError("no command given");
        const std::string command = argv[1];
        Arguments args(argc, argv, 2);
        if (command == "keygen") return Keygen(args);
        if (command == "control") return Control(args);
        if (command == "envelope") return Envelope(args);
        if (command == "--help" || command == "-h" || command == "help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        throw UsageError("unknown command " + command);
    } catch (const UsageError& e) {
        // UsageError derives from std::exception, so its handler has to come first; otherwise the
        // general one would take it, and the usage text and exit code 2 would be lost. Failures
        // while doing the work return 1.
        std::fprintf(stderr, "korvid-publish: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvid-publish: %s\n", e.what());
        return 1;
    }
}
