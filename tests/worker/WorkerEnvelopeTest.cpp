// The signed envelope of the update control file: its cryptography with keys
// made here, the worker's download with the cached fallback against a real
// local HTTP server, the start-up step that publishes the control file, and
// round trips through the publisher tool.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EnvelopeFixture.h"
#include "support/ReaderUnzipFactory.h"
#include "support/RealFileUtil.h"
#include "WorkerFixture.h"
#include "contracts/IConfig.h"
#include "contracts/IUnzipFactory.h"
#include "support/EnvGuard.h"
#include "support/LocalHttpServer.h"
#include "support/Matchers.h"
#include "support/TempDir.h"
#include "support/ZipFixture.h"
#include "vek/zip/VekUnzipFactory.h"
#include "vek/text/vekm_utf8.h"
#include "updater/CtrlFile.h"
#include "worker/Worker.h"
#include "worker/EnvelopeFormat.h"
#include "worker/WorkerEnvelope.h"
#include "support/MemoryConfig.h"

namespace {

using korvid_test::EnvelopeMembers;
using korvid_test::EnvelopeRecipe;
using korvid_test::EnvGuard;
using korvid_test::MakeEnvelope;
using korvid_test::PathExists;
using korvid_test::ReadFileBytes;
using korvid_test::TempDir;

// What one call of decrypt_buf gave: its result, the payload buffer and the error text, kept
// together so that a test can check that a refusal leaves the payload empty.
struct Opened {
    bool ok = false;
    std::string payload;
    std::string error;
};

Opened Open(const EnvelopeMembers& m) {
    auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
    vek_buf payload;
    Opened r;
    r.ok = decrypt_buf(bytes(m.key), static_cast<uint32_t>(m.key.size()), bytes(m.body),
                       static_cast<uint32_t>(m.body.size()), bytes(m.signature),
                       static_cast<uint32_t>(m.signature.size()), payload, r.error);
    // Copied whether or not the call succeeded, so bytes left behind by a refused envelope would
    // show up in r.payload.
    r.payload.assign(reinterpret_cast<const char*>(payload.data_const()), payload.size());
    return r;
}

// KORVID_UPDATE_KEY names the public half of the test's signing key.
class EnvelopeKeyTest : public ::testing::Test {
protected:
    // The order of these members matters: the key file is written into dir, and the guard then
    // points the environment variable at that file. They are undone in reverse, so the variable is
    // put back before the folder goes.
    TempDir dir;
    const std::string keyPath = dir.write("keys/update.pem", korvid_test::PublicPem(korvid_test::SigningKey()));
    EnvGuard key{"KORVID_UPDATE_KEY", keyPath};
};

// --- decrypt_buf ---

TEST_F(EnvelopeKeyTest, AcceptsEnvelopesThatTheKeySigned) {
    struct Case {
        const char* name;
        EnvelopeRecipe recipe;
    };
    std::string large(300000, 'x');
    // Every seventh byte is changed (byte 7 becomes 'h', byte 14 becomes 'o'), so the payload is
    // not one single run of the same letter.
    for (size_t i = 0; i < large.size(); i += 7) large[i] = static_cast<char>('a' + i % 26);
    Case cases[] = {
        {"a control file", {}},
        {"an empty payload", {}},
        {"a declared length below the body's (small payload)", {}},
        {"a large payload", {}},
        {"the largest declared length accepted", {}},
    };
    // The recipes are filled in by index, so the numbers here must follow the order of the rows
    // above. A row put in the middle of the table shifts all that come after it.
    cases[1].recipe.payload = "";
    cases[2].recipe.payload = "ab";
    // Declares one byte for the two bytes of "ab" and is still accepted: a small shortfall does
    // not matter. The next test has the other side, 5000 bytes declared as 10, which fails.
    cases[2].recipe.declared = 1;
    cases[3].recipe.payload = large;
    // The bound itself is allowed although the payload is far smaller, so the declared length is
    // an upper limit and not an exact size. One more than this is refused in the next test.
    cases[4].recipe.declared = envelope_format::kMaxPayloadLength;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Opened r = Open(MakeEnvelope(c.recipe));
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.payload, c.recipe.payload);
    }
}

// The messages follow the order in which an envelope is opened: the key is unwrapped, the version
// byte compared, the body decompressed and at last the signature checked. A faulty member is
// reported by the first step that cannot accept it.
TEST_F(EnvelopeKeyTest, RefusesEachFaultWithItsMessage) {
    const std::string payload = "{\"v1\": {}}";
    const std::string compressible(5000, 'a');
    struct Case {
        const char* name;
        EnvelopeRecipe recipe;
        const char* message;
    };
    Case cases[] = {
        {"key member unwraps to 15 bytes", {}, "Key decryption failed."},
        {"key member unwraps to 17 bytes", {}, "Key decryption failed."},
        {"key member wrapped with another key", {}, "Key decryption failed."},
        {"version byte 2", {}, "Version header mismatch."},
        {"version byte 0", {}, "Version header mismatch."},
        {"declared length too small for the payload", {}, "Decompression failed."},
        {"forged declared length of 4 GiB", {}, "Decompression failed."},
        {"declared length one above the bound", {}, "Decompression failed."},
        {"bytes after the zlib stream", {}, "Decompression failed."},
        {"DigestInfo naming SHA-512", {}, "Signature verification failed."},
        {"ordinary SHA-1 DigestInfo", {}, "Signature verification failed."},
        {"SHA-1-named DigestInfo around another payload's digest", {}, "Signature verification failed."},
        {"signature made with another key", {}, "Signature verification failed."},
    };
    // Gives all rows a payload first; the row that needs the long compressible one replaces it
    // afterwards, so this loop must stay ahead of the assignments below.
    for (Case& c : cases) c.recipe.payload = payload;
    cases[0].recipe.keyLength = 15;
    cases[1].recipe.keyLength = 17;
    cases[2].recipe.keySigner = korvid_test::OtherKey();
    cases[3].recipe.version = 2;
    cases[4].recipe.version = 0;
    cases[5].recipe.payload = compressible;
    cases[5].recipe.declared = 10;
    // The highest value a 32-bit length can hold, 4294967295. It must be refused for its size,
    // before memory of that size is asked for.
    cases[6].recipe.declared = 0xffffffffu;
    cases[7].recipe.declared = envelope_format::kMaxPayloadLength + 1;
    cases[8].recipe.trailing = "more";
    // The first two structures cover the right payload and are refused for their form. The third
    // covers the payload with one space added, so its digest belongs to other content. Signing
    // with the right key is thus not enough by itself.
    cases[9].recipe.digestInfo = korvid_test::Sha512NamedDigestInfo(payload);
    cases[10].recipe.digestInfo = korvid_test::PlainSha1DigestInfo(payload);
    cases[11].recipe.digestInfo = korvid_test::Sha1NamedDigestInfo(payload + " ");
    cases[12].recipe.signatureSigner = korvid_test::OtherKey();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Opened r = Open(MakeEnvelope(c.recipe));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.message);
        // In the signature rows the body was already decrypted and decompressed when the check
        // failed, so this makes sure that unverified content is not handed out.
        EXPECT_EQ(r.payload, "");
    }
}

// Starts from copies of one good envelope and changes the length of a single member, so the
// message can be traced to that member. A signature that is too long is refused just like one that
// is too short.
TEST_F(EnvelopeKeyTest, RefusesMembersOfTheWrongSize) {
    const EnvelopeMembers good = MakeEnvelope({});
    struct Case {
        const char* name;
        EnvelopeMembers m;
        const char* message;
    };
    Case cases[] = {
        {"empty key member", good, "Key decryption failed."},
        {"key member one byte short", good, "Key decryption failed."},
        {"empty body", good, "Version header mismatch."},
        {"body of the version byte and part of the length", good, "Decompression failed."},
        {"signature one byte short", good, "Signature verification failed."},
        {"signature one byte long", good, "Signature verification failed."},
    };
    cases[0].m.key.clear();
    cases[1].m.key.pop_back();
    // Without a first byte there is no version to compare, so an empty body counts as a wrong
    // version.
    cases[2].m.body.clear();
    // Leaves the version byte and two bytes after it. The version still matches, so the error
    // comes from the next step, which finds the length field incomplete.
    cases[3].m.body.resize(3);
    cases[4].m.signature.pop_back();
    cases[5].m.signature.push_back('\0');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Opened r = Open(c.m);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.message);
    }
}

// The body is decrypted whole before anything in it is checked: it is
// bounded by the largest control file there can be, whatever reader brought
// it.
TEST_F(EnvelopeKeyTest, TheBodyIsBoundedByTheLargestPayload) {
    EnvelopeRecipe largest;
    largest.payload.resize(envelope_format::kMaxPayloadLength);
    // A fixed start value makes the same bytes on each run. The multiplication wraps at 32 bits,
    // which is well defined for unsigned numbers, and the top byte is used because the low bits of
    // such a generator repeat after short periods.
    uint32_t state = 12345;
    for (char& c : largest.payload) {
        state = state * 1664525u + 1013904223u;  // incompressible bytes
        c = static_cast<char>(state >> 24);
    }
    const EnvelopeMembers good = MakeEnvelope(largest);
    // Data that does not compress grows a little in a zlib stream, so the bound on the body has to
    // leave room for that above the largest payload. If it did not, a valid envelope would be
    // refused for its size.
    ASSERT_LE(good.body.size(), envelope_format::kMaxBodyLength);
    const Opened opened = Open(good);
    EXPECT_TRUE(opened.ok) << opened.error;
    EXPECT_EQ(opened.payload.size(), largest.payload.size());

    // Unbounded, this body would be decrypted and then fail in decompression
    // for its extra bytes.
    EnvelopeMembers over = MakeEnvelope({});
    over.body.resize(envelope_format::kMaxBodyLength + 1, '\0');
    const Opened refused = Open(over);
    EXPECT_FALSE(refused.ok);
    // This message belongs to the size check. "Decompression failed." here would mean that the
    // whole oversized body had been decrypted first.
    EXPECT_EQ(refused.error, "Memory allocation failed.");
}

TEST_F(EnvelopeKeyTest, NoFlippedBitOfTheBodyYieldsAPayload) {
    EnvelopeRecipe recipe;
    recipe.payload = "{\"v1\": {\"dev\": {\"manager\": {}}, \"stable\": {\"manager\": {}}}}";
    const EnvelopeMembers good = MakeEnvelope(recipe);
    // Counts single bits over the whole body: bit 13, for example, is bit 5 of byte 1 and is
    // flipped with the mask 32. ASSERT stops at the first bad bit, since thousands of further
    // messages would add nothing.
    for (size_t bit = 0; bit < good.body.size() * 8; ++bit) {
        EnvelopeMembers m = good;
        m.body[bit / 8] = static_cast<char>(m.body[bit / 8] ^ (1 << (bit % 8)));
        const Opened r = Open(m);
        ASSERT_FALSE(r.ok) << "bit " << bit;
        // The key member is untouched, so a key failure is not among the accepted reasons. Which
        // of the three appears depends on whether the flip hit the version byte, broke the zlib
        // stream or left a readable but different body.
        ASSERT_TRUE(r.error == "Version header mismatch." || r.error == "Decompression failed." ||
                    r.error == "Signature verification failed.")
            << "bit " << bit << ": " << r.error;
    }
}

// --- the verifying key ---

TEST(EnvelopeKeyFileTest, AKeyFileThatCannotBeUsedFailsEveryEnvelopeNamingTheFile) {
    TempDir dir;
    // EVP_PKEY_Q_keygen takes the RSA size as a variadic argument and reads it as size_t. A plain
    // int would not be converted for it, hence the cast.
    EVP_PKEY* small = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024));
    ASSERT_NE(small, nullptr);
    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    };
    // Two kinds of failure are told apart: a path that gives no bytes, which includes a folder,
    // and a file that was read but holds something other than the required public key. The path is
    // added to either text.
    const char kUnreadable[] = "Unable to read the update key file named by KORVID_UPDATE_KEY: ";
    const char kNotAKey[] =
        "The update key file named by KORVID_UPDATE_KEY is not a 2048-bit RSA public key in PEM form: ";
    const Case cases[] = {
        {"missing file", dir.file("absent.pem"), kUnreadable},
        {"a folder", dir.mkdir("folder.pem"), kUnreadable},
        {"not PEM", dir.write("garbage.pem", "not a key"), kNotAKey},
        {"a private key", dir.write("private.pem", korvid_test::PrivatePem(korvid_test::SigningKey())), kNotAKey},
        {"a 1024-bit key", dir.write("small.pem", korvid_test::PublicPem(small)), kNotAKey},
    };
    // Made with the test's signing key and correct in itself, so the refusals below come from the
    // key file alone.
    const EnvelopeMembers good = MakeEnvelope({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop, so the variable is put back before the next row sets its
        // own path.
        EnvGuard key("KORVID_UPDATE_KEY", c.path);
        std::string error;
        EXPECT_EQ(make_pub_key(error), nullptr);
        EXPECT_EQ(error, c.reason + c.path);
        // decrypt_buf must report the same text as make_pub_key. Otherwise a wrong key setting
        // would look like a damaged envelope.
        const Opened r = Open(good);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.reason + c.path);
    }
    EVP_PKEY_free(small);
}

TEST(EnvelopeKeyFileTest, TheCompiledInKeyIsA2048BitRsaKeyAndRefusesTestEnvelopes) {
    // No value means that the variable is removed, and that is what makes make_pub_key fall back
    // to the key built into the program.
    EnvGuard key("KORVID_UPDATE_KEY", std::nullopt);
    std::string error;
    EVP_PKEY* compiled = make_pub_key(error);
    ASSERT_NE(compiled, nullptr) << error;
    EXPECT_TRUE(EVP_PKEY_is_a(compiled, "RSA"));
    EXPECT_EQ(EVP_PKEY_get_bits(compiled), 2048);
    // The caller owns the key that make_pub_key returns and has to free it.
    EVP_PKEY_free(compiled);
    const Opened r = Open(MakeEnvelope({}));
    EXPECT_FALSE(r.ok);
    // An envelope from another key already fails at the first step, where its key member is
    // unwrapped; the signature is not reached.
    EXPECT_EQ(r.error, "Key decryption failed.");
}

// --- the whole envelope file ---

// Every byte of a small envelope archive flipped in turn. A flip inside a
// member's bytes must always be refused; elsewhere (time stamps, attributes
// and other zip bookkeeping that no signature covers) the archive may still
// open, but then it yields exactly the signed payload, never another one.
TEST_F(EnvelopeKeyTest, NoFlippedByteOfTheArchiveYieldsAnotherPayload) {
    EnvelopeRecipe recipe;
    recipe.payload = "{\"v1\": 1}";
    const EnvelopeMembers m = MakeEnvelope(recipe);
    const std::string path = dir.file("control.json.pk3");
    korvid_test::WriteEnvelopeZip(path, "control.json", m);
    const std::string original = ReadFileBytes(path);
    std::vector<std::pair<size_t, size_t>> memberRanges;
    for (const std::string* member : {&m.key, &m.body, &m.signature}) {
        // Finds each member's raw bytes in the archive, which works as long as they are stored
        // without compression. The assertion below catches a change in that, which would leave the
        // ranges meaningless.
        const size_t at = original.find(*member);
        ASSERT_NE(at, std::string::npos);
        // The ranges are half open: a member of 256 bytes found at 100 covers 100 to 355, and 356
        // already lies outside.
        memberRanges.emplace_back(at, at + member->size());
    }
    const std::string tampered = dir.file("tampered.pk3");
    // Counts the altered archives that still opened. The limit at the end keeps the test honest:
    // if flips were widely ignored, the checks inside the loop alone would not show it.
    size_t opened = 0;
    for (size_t i = 0; i < original.size(); ++i) {
        std::string bytes = original;
        // Inverts all eight bits, so the byte is certain to differ from the original.
        bytes[i] = static_cast<char>(~bytes[i]);
        dir.write("tampered.pk3", bytes);
        bool inMember = false;
        for (const auto& range : memberRanges) inMember = inMember || (i >= range.first && i < range.second);
        Opened r;
        // A flip in the zip structure can make opening or reading throw before decrypt_buf is
        // reached. That counts as a refusal just as a false result does.
        try {
            auto archive = VekUnzipFactory::CreateInstance(vekm::FromUTF8ExW(tampered));
            const vek_buf key = archive->ReadFile("control.json.key");
            const vek_buf body = archive->ReadFile("control.json.bf");
            const vek_buf sig = archive->ReadFile("control.json.sig");
            vek_buf payload;
            r.ok = decrypt_buf(key.data_const(), key.size(), body.data_const(), body.size(), sig.data_const(),
                               sig.size(), payload, r.error);
            r.payload.assign(reinterpret_cast<const char*>(payload.data_const()), payload.size());
        } catch (const std::runtime_error&) {
            r.ok = false;
        }
        if (!r.ok) continue;
        ++opened;
        ASSERT_FALSE(inMember) << "a flipped member byte at " << i << " verified";
        ASSERT_EQ(r.payload, recipe.payload) << "byte " << i;
    }
    // Most positions are refused; the ones that open are bookkeeping only.
    EXPECT_LT(opened, original.size() / 4);
}

// --- the worker's download and cache ---

// Touched by the worker thread and the test thread, one after the other.
using FakeConfig = korvid_test::MemoryConfig;

// What a download from the closed port of StartWorker's update server logs.
const char kNoAnswer[] =
    "Connection failed: 127.0.0.1:1 did not answer (the update server, set by KORVID_UPDATE_SERVER)";

class EnvelopeDownloadTest : public EnvelopeKeyTest {
protected:
    // The worker's own start-up fetch goes to a closed port and finds no
    // cache; the test then calls DownloadAndDecrypt itself.
    void StartWorker(const std::string& updateServer = "127.0.0.1:1") {
        // The variable has to be set before GetInstance, because the worker's own thread reads the
        // server address during start-up.
        server_ = std::make_unique<EnvGuard>("KORVID_UPDATE_SERVER", updateServer);
        worker = Worker::GetInstance(&config, &fileUtil, nullptr, &unzip);
        // Waits until the start-up steps are over, so that the worker's own fetch and a test's
        // direct call to DownloadAndDecrypt do not use the cache files and config at the same
        // time.
        ASSERT_TRUE(korvid_test::WaitFor([&] { return worker->DiscAndPlayerIDsSuccessfullyLoaded(); }));
        // The broadcast port may be held by a test running beside this one;
        // that is no concern of the control file.
        for (std::string& line : worker->GetErrorLog()) {
            // rfind with position 0 tests for a prefix. Reading the log here also empties it,
            // which the tests rely on: what Log returns later comes from their own calls.
            if (line.rfind("Unable to start listening for Korvid board broadcasts.", 0) != 0)
                startUpLog.push_back(line);
        }
    }
    // The tests call DownloadAndDecrypt on the concrete class. The cast is sound because
    // GetInstance created the object as a Worker.
    Worker* Raw() { return static_cast<Worker*>(worker.get()); }

    // An envelope of payload made with the test's key, as the server's file.
    std::string Publish(const std::string& relative, const std::string& payload) {
        EnvelopeRecipe recipe;
        recipe.payload = payload;
        const std::string path = www.file(relative);
        // Makes the folder that the file goes into. For "updates/control.json.pk3" the slash is at
        // 7, so the path is "updates/.". Without a slash, npos + 1 wraps to 0 and the path is just
        // ".", the root itself.
        www.mkdir(relative.substr(0, relative.rfind('/') + 1) + ".");
        korvid_test::WriteEnvelopeZip(path, "control.json", MakeEnvelope(recipe));
        return path;
    }
    // The name of the last verified envelope. The record of the highest serial lies beside it,
    // under the same name with .serial added.
    std::string Cached() const { return cacheDir.file("control.json.pk3"); }
    // Where a download is written before it has been verified. Keeping it apart from the cached
    // file means that a bad answer cannot damage the good copy.
    std::string Transfer() const { return cacheDir.file("temp.pk3"); }
    std::list<std::string> Log() { return worker->GetErrorLog(); }

    // Two separate folders: cacheDir is the worker's side, www is what the local server hands out.
    // Files written straight into cacheDir play an envelope left by an earlier run.
    TempDir cacheDir;
    TempDir www;
    FakeConfig config;
    korvid_test::RealFileUtil fileUtil{vekm::FromUTF8ExW(cacheDir.path())};
    korvid_test::ReaderUnzipFactory unzip;
    // Holds the update server setting for as long as the worker runs. Tests that start a second
    // worker must clear it first, so that the guard remembers the original value and not the first
    // worker's.
    std::unique_ptr<EnvGuard> server_;
    // Set before the worker starts and put back after it has stopped: the
    // environment is not changed while its thread may read it.
    std::unique_ptr<EnvGuard> keyOverride;
    std::vector<std::string> startUpLog;
    // Declared last: stops before everything it uses.
    std::shared_ptr<IWorker> worker;
};

TEST_F(EnvelopeDownloadTest, AFreshGoodEnvelopeIsReturnedAndCached) {
    korvid_test::LocalHttpServer http(www.path());
    StartWorker();
    const std::string served = Publish("control.json.pk3", "fresh payload");
    // The URL names control.json while the server holds control.json.pk3: the worker adds the
    // ending itself. The /files/ part of the address leads to the www folder.
    EXPECT_EQ(Raw()->DownloadAndDecrypt(http.Url("/files/control.json")), "fresh payload");
    EXPECT_TRUE(Log().empty());
    // The cache holds the envelope as served, not the payload, so it can be verified again
    // whenever it is used.
    EXPECT_EQ(ReadFileBytes(Cached()), ReadFileBytes(served));
    EXPECT_FALSE(PathExists(Transfer()));
    EXPECT_FALSE(config.etag.empty());
    EXPECT_FALSE(config.lastModified.empty());
    // Shows that the envelope was read through the unzip factory given to the worker and not by
    // some other way.
    EXPECT_GT(unzip.opened.load(), 0);
}

TEST_F(EnvelopeDownloadTest, AFreshBadEnvelopeFallsBackToTheCachedOne) {
    korvid_test::LocalHttpServer http(www.path());
    StartWorker();
    const std::string cachedBytes = ReadFileBytes(Publish("good.pk3", "cached payload"));
    cacheDir.write("control.json.pk3", cachedBytes);
    std::string bad = ReadFileBytes(Publish("control.json.pk3", "tampered payload"));
    // The first occurrence of the name is in the member's local zip header, with the data after
    // it. The name has 15 characters, so offset 60 lies 45 bytes past its end and inside the body.
    bad[bad.find("control.json.bf") + 60] ^= 0x01;  // inside the body member
    www.write("control.json.pk3", bad);

    EXPECT_EQ(Raw()->DownloadAndDecrypt(http.Url("/files/control.json")), "cached payload");
    EXPECT_EQ(Log(), std::list<std::string>{"Downloaded file was corrupt"});
    // The refused download must leave the cached file byte for byte as it was, since it is the
    // copy that has just been used.
    EXPECT_EQ(ReadFileBytes(Cached()), cachedBytes);
    EXPECT_EQ(config.etag, "");  // validators of a refused envelope are not kept
    EXPECT_FALSE(PathExists(Transfer()));
}

// The failed connection is logged and not thrown: as long as a cached envelope verifies, the
// caller gets a payload and the log alone tells of the missing server.
TEST_F(EnvelopeDownloadTest, WithoutAServerTheCachedEnvelopeIsUsed) {
    StartWorker();
    cacheDir.write("control.json.pk3", ReadFileBytes(Publish("c.pk3", "cached payload")));
    EXPECT_EQ(Raw()->DownloadAndDecrypt("http://127.0.0.1:1/updates/control.json"), "cached payload");
    EXPECT_EQ(Log(), std::list<std::string>{kNoAnswer});
}

TEST_F(EnvelopeDownloadTest, WithoutAServerOrACacheTheReadersErrorComesOut) {
    StartWorker();
    // The download's failure says it all: the missing cache is not a second
    // error of its own ("Opening zip file failed : ...").
    EXPECT_THROW_MSG(Raw()->DownloadAndDecrypt("http://127.0.0.1:1/updates/control.json"), Worker::kNothingCached);
    EXPECT_EQ(Log(), std::list<std::string>{kNoAnswer});
}

TEST_F(EnvelopeDownloadTest, ACachedEnvelopeThatFailsGivesItsOwnReason) {
    StartWorker();
    EnvelopeRecipe recipe;
    recipe.version = 2;
    // Written straight into the cache, as a file that is there but does not verify. The error must
    // then name the fault of that file, not claim that nothing is cached.
    korvid_test::WriteEnvelopeZip(Cached(), "control.json", MakeEnvelope(recipe));
    EXPECT_THROW_MSG(Raw()->DownloadAndDecrypt("http://127.0.0.1:1/updates/control.json"), "Version header mismatch.");
}

TEST_F(EnvelopeDownloadTest, NotModifiedLeadsStraightToTheCachedEnvelope) {
    korvid_test::LocalHttpServer http(www.path());
    StartWorker();
    Publish("control.json.pk3", "payload");
    // The first call downloads in full and stores the validators, which the second call sends.
    // ASSERT is used because without this step the rest would test nothing.
    ASSERT_EQ(Raw()->DownloadAndDecrypt(http.Url("/files/control.json")), "payload");
    const std::string etag = config.etag;
    const std::string cachedBytes = ReadFileBytes(Cached());
    // The payload comes from the cached envelope this time, as a 304 carries no body. An empty log
    // shows that this is a normal outcome and not a failed download.
    EXPECT_EQ(Raw()->DownloadAndDecrypt(http.Url("/files/control.json")), "payload");
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(config.etag, etag);
    EXPECT_EQ(ReadFileBytes(Cached()), cachedBytes);
    EXPECT_FALSE(PathExists(Transfer())) << "a 304 answer leaves no empty transfer file";
}

// The cache keeps the verified envelope and nothing else, whatever the
// server does; an answer larger than any envelope could be is refused before
// anything is written, and the cached envelope serves.
TEST_F(EnvelopeDownloadTest, NoTransferFileOutlivesTheCall) {
    korvid_test::LocalHttpServer http(www.path());
    StartWorker();
    EXPECT_FALSE(PathExists(Transfer())) << "after the start-up fetch, which found no server";
    cacheDir.write("control.json.pk3", ReadFileBytes(Publish("c.pk3", "cached payload")));
    std::string bad = ReadFileBytes(Publish("bad/control.json.pk3", "tampered payload"));
    bad[bad.find("control.json.bf") + 60] ^= 0x01;
    www.write("bad/control.json.pk3", bad);
    // One byte more than the largest envelope allowed. Together with the 268435456 bytes (256 *
    // 1024 * 1024) of another row it tests the bound both at its edge and far beyond it.
    const std::string overBound = std::to_string(envelope_format::kMaxEnvelopeBytes + 1);
    struct Case {
        const char* name;
        std::string url;
        std::list<std::string> log;
    };
    const Case cases[] = {
        {"no server", "http://127.0.0.1:1/updates/control.json", {kNoAnswer}},
        {"a corrupt envelope", http.Url("/files/bad/control.json"), {"Downloaded file was corrupt"}},
        {"256 MiB announced", http.Url("/big/268435456/control.json"), {Worker::kDownloadTooLarge}},
        {"one byte over the bound", http.Url("/big/" + overBound + "/control.json"), {Worker::kDownloadTooLarge}},
        {"no envelope there",
         http.Url("/files/none/control.json"),
         {"HTTP GET error.  Expected result 200, but got 404"}},
    };
    // The rows share one worker and one cached envelope, so each of them also shows that the
    // failures before it left the cache usable. Exact logs show that no row leaves a message for
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Raw()->DownloadAndDecrypt(c.url), "cached payload");
        EXPECT_EQ(Log(), c.log);
        EXPECT_FALSE(PathExists(Transfer()));
    }
}

TEST_F(EnvelopeDownloadTest, MemberNamesInAnotherLetterCaseAreFound) {
    korvid_test::LocalHttpServer http(www.path());
    StartWorker();
    EnvelopeRecipe recipe;
    recipe.payload = "upper";
    // The last argument has the member names written in another letter case, while the lookup
    // still starts from control.json.
    korvid_test::WriteEnvelopeZip(www.file("control.json.pk3"), "control.json", MakeEnvelope(recipe), true);
    EXPECT_EQ(Raw()->DownloadAndDecrypt(http.Url("/files/control.json")), "upper");
}

TEST_F(EnvelopeDownloadTest, ATransferFileThatCannotBeCreatedCountsAsAFailedDownload) {
    korvid_test::LocalHttpServer http(www.path());
    StartWorker();
    Publish("control.json.pk3", "fresh payload");
    cacheDir.write("control.json.pk3", ReadFileBytes(Publish("c.pk3", "cached payload")));
    // The server is up and its envelope is good, so the failure is purely local. The worker must
    // still fall back to the cache, as it does when the server is missing.
    cacheDir.mkdir("temp.pk3");  // a folder where the transfer file goes
    EXPECT_EQ(Raw()->DownloadAndDecrypt(http.Url("/files/control.json")), "cached payload");
    EXPECT_EQ(Log(), std::list<std::string>{"Unable to create file: " + Transfer()});
}

TEST_F(EnvelopeDownloadTest, AnUnusableKeyFileStopsBeforeAnyDownload) {
    korvid_test::LocalHttpServer http(www.path());
    Publish("control.json.pk3", "payload");
    const std::string message =
        "Unable to read the update key file named by KORVID_UPDATE_KEY: " + dir.file("absent.pem");
    // Set before StartWorker, so the start-up fetch already meets the missing key file. It takes
    // precedence over the good key that the base fixture named.
    keyOverride = std::make_unique<EnvGuard>("KORVID_UPDATE_KEY", dir.file("absent.pem"));
    StartWorker();
    EXPECT_EQ(std::count(startUpLog.begin(), startUpLog.end(), message), 1);
    EXPECT_EQ(worker->GetCtrlFileInstance(), nullptr);
    EXPECT_THROW_MSG(Raw()->DownloadAndDecrypt(http.Url("/files/control.json")), message);
    // The server offers an envelope and still nothing is stored: without a key no envelope could
    // be verified, so none is fetched.
    EXPECT_FALSE(PathExists(Cached()));
    EXPECT_FALSE(PathExists(Transfer()));
    // The direct call throws its message and does not log it as well. At start-up the same message
    // ended up in the log once, as counted above.
    EXPECT_TRUE(Log().empty());
}

// --- rollback: serials and expiry ---

// A control file the parser takes, with the stamp members given (JSON text
// put in front of "v1", e.g. "\"serial\": 5, ").
std::string ControlJson(const std::string& stamp) {
    // The stamp must end in a comma and a space: "\"serial\": 5, " gives {"serial": 5, "v1": ...}.
    // An empty stamp gives a file without a serial.
    return "{" + stamp + "\"v1\": {\"dev\": {\"manager\": {}}, \"stable\": {\"manager\": {}}}}";
}

// Python's server answers 304 to a Last-Modified of the same second, so each
// new file served gets a time of its own.
void NewTimeStamp(const std::string& path) {
    // Grows over the whole test program, so the times are about 10, 20, 30 seconds ahead of the
    // clock. They differ by full seconds, which is the finest step that a Last-Modified header can
    // show.
    static int step = 0;
    std::filesystem::last_write_time(path,
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(++step * 10));
}

// A control file with a serial and no expiry, for tests in which the serial alone decides.
std::string SerialJson(int64_t serial) { return ControlJson("\"serial\": " + std::to_string(serial) + ", "); }

// The whole line as the worker logs it when a cached file takes over. A served file without a
// serial is reported as 0, so Refused(0, 200) is the text for that case.
std::string Refused(int64_t serial, int64_t highest) {
    return "Refused the update control file from the server: its serial number " + std::to_string(serial) +
           " is lower than " + std::to_string(highest) +
           ", that of a control file verified before. The server may be serving an old file; the cached "
           "control file stays in use.";
}

// Served one after another: each row says what the program then uses and
// logs, and which serial it holds as the highest.
TEST_F(EnvelopeDownloadTest, AServedSerialLowerThanOneVerifiedBeforeIsRefused) {
    korvid_test::LocalHttpServer http(www.path());
    StartWorker();
    // In used stands the payload that the caller gets, which differs from served when the file was
    // refused; highest is the text of the serial record after the step, empty while there is none.
    struct Step {
        const char* name;
        std::string served;
        std::string used;
        std::vector<std::string> log;
        std::string highest;
    };
    // The order of the rows matters, since each starts from the state the last one left. A file
    // without a serial is taken at first but refused once 200 is on record, and an equal serial is
    // accepted: only a lower one counts as old.
    const Step steps[] = {
        {"a file without a serial, before any serial", ControlJson(""), ControlJson(""), {}, ""},
        {"the first serial", SerialJson(200), SerialJson(200), {}, "200"},
        {"the same serial again", SerialJson(200), SerialJson(200), {}, "200"},
        {"an older serial", SerialJson(150), SerialJson(200), {Refused(150, 200)}, "200"},
        {"a file without a serial, after one", ControlJson(""), SerialJson(200), {Refused(0, 200)}, "200"},
        {"a newer serial", SerialJson(300), SerialJson(300), {}, "300"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::string path = Publish("control.json.pk3", step.served);
        NewTimeStamp(path);
        const std::string served = ReadFileBytes(path);
        // Read before the call, because a refused envelope must leave exactly these bytes. On the
        // first pass there is no cached file yet.
        const std::string cachedBefore = PathExists(Cached()) ? ReadFileBytes(Cached()) : "";
        EXPECT_EQ(Raw()->DownloadAndDecrypt(http.Url("/files/control.json")), step.used);
        const std::list<std::string> log = Log();
        EXPECT_EQ(std::vector<std::string>(log.begin(), log.end()), step.log);
        // A refused envelope never replaces the cached one.
        EXPECT_EQ(ReadFileBytes(Cached()), step.log.empty() ? served : cachedBefore);
        // A missing record is treated as empty text, so the first row also shows that a file
        // without a serial creates no record.
        EXPECT_EQ(PathExists(Cached() + ".serial") ? ReadFileBytes(Cached() + ".serial") : "", step.highest);
    }
}

TEST_F(EnvelopeDownloadTest, TheHighestSerialOutlivesTheProgram) {
    korvid_test::LocalHttpServer http(www.path());
    // Sends the worker's other start-up request to a closed port, so the test does not depend on a
    // server outside this machine.
    EnvGuard discdb("KORVID_DISCDB_SERVER", "127.0.0.1:1");
    Publish("updates/control.json.pk3", SerialJson(200));
    StartWorker("127.0.0.1:" + std::to_string(http.port()));
    ASSERT_TRUE(korvid_test::WaitFor([&] { return worker->GetCtrlFileInstance() != nullptr; }));
    EXPECT_EQ(static_cast<const CtrlFile*>(worker->GetCtrlFileInstance())->GetStamp().serial, 200)
        << ::testing::PrintToString(startUpLog);

    // The first worker has to stop before the environment changes, because its thread may read it.
    // The cache folder and config stay as they are and so stand for what the next run of the
    // program finds.
    worker.reset();
    server_.reset();  // put back before StartWorker sets it again
    startUpLog.clear();
    NewTimeStamp(Publish("updates/control.json.pk3", SerialJson(199)));
    StartWorker("127.0.0.1:" + std::to_string(http.port()));
    ASSERT_NE(worker->GetCtrlFileInstance(), nullptr);
    // The server now offers 199, but the control file in use is still the one with 200, taken from
    // the cache by a worker that never downloaded it.
    EXPECT_EQ(static_cast<const CtrlFile*>(worker->GetCtrlFileInstance())->GetStamp().serial, 200);
    EXPECT_EQ(std::count(startUpLog.begin(), startUpLog.end(), Refused(199, 200)), 1)
        << ::testing::PrintToString(startUpLog);
}

// Differs from Refused in its ending: no cached file can stand in, so the text must not promise
// one.
std::string RefusedWithoutCache(int64_t serial, int64_t highest) {
    return "Refused the update control file from the server: its serial number " + std::to_string(serial) +
           " is lower than " + std::to_string(highest) +
           ", that of a control file verified before. The server may be serving an old file; no cached control "
           "file can be used instead, so none is in use.";
}

// After serial 6 was verified, the serial file is lost or damaged and the
// server serves 3: the cached envelope still sets the floor, the damage is
// reported once and the file is made again.
TEST_F(EnvelopeDownloadTest, ADamagedSerialRecordDoesNotLowerTheFloor) {
    korvid_test::LocalHttpServer http(www.path());
    StartWorker();
    const std::string unreadable =
        "The record of the highest update control file serial number verified so far cannot be read; it is made "
        "again from the cached control file: " +
        Cached() + ".serial";
    // In reported stands whether the state of the serial file deserves a message. A deleted file
    // does not, and neither does a readable number that is merely lower than the cached one.
    struct Case {
        const char* name;
        std::optional<std::string> serialFile;  // nothing: deleted
        bool reported;
    };
    // The 40 nines are all digits but far beyond a 64-bit number, which has at most 19, so they
    // must count as unreadable. The 2 is readable, yet the cached serial 6 is higher and sets the
    // floor.
    const Case cases[] = {
        {"deleted", std::nullopt, false},
        {"empty", std::string(), true},
        {"garbled", std::string("6x\x01"), true},
        {"a number too long to be one", std::string(40, '9'), true},
        {"lower than the cached serial", std::string("2"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files go, so that serial 6 is taken afresh whatever the row before left behind. The
        // new time stamp keeps the server from answering 304 while the cache is empty.
        std::filesystem::remove(Cached());
        std::filesystem::remove(Cached() + ".serial");
        NewTimeStamp(Publish("control.json.pk3", SerialJson(6)));
        ASSERT_EQ(Raw()->DownloadAndDecrypt(http.Url("/files/control.json")), SerialJson(6));
        ASSERT_TRUE(Log().empty());
        if (c.serialFile) {
            cacheDir.write("control.json.pk3.serial", *c.serialFile);
        } else {
            std::filesystem::remove(Cached() + ".serial");
        }
        NewTimeStamp(Publish("control.json.pk3", SerialJson(3)));
        // The first call reports the damage and makes the record again. In the second call just
        // the refusal is left, which proves that the repaired record was written and is readable.
        for (int call = 0; call < 2; ++call) {
            SCOPED_TRACE(call == 0 ? "first call" : "second call");
            EXPECT_EQ(Raw()->DownloadAndDecrypt(http.Url("/files/control.json")), SerialJson(6));
            std::vector<std::string> expected;
            if (c.reported && call == 0) expected.push_back(unreadable);
            expected.push_back(Refused(3, 6));
            const std::list<std::string> log = Log();
            EXPECT_EQ(std::vector<std::string>(log.begin(), log.end()), expected);
            // The floor is back at 6, the serial of the cached envelope. Neither the refused 3 nor
            // the damaged text has found its way into the record.
            EXPECT_EQ(ReadFileBytes(Cached() + ".serial"), "6");
        }
    }
}

// A refusal that cannot fall back says so, alone: no promise of a cached
// file and no zip reader's complaint about a file that is not there.
TEST_F(EnvelopeDownloadTest, ARefusalWithoutAUsableCacheLeavesNoControlFile) {
    korvid_test::LocalHttpServer http(www.path());
    StartWorker();
    struct Case {
        const char* name;
        std::optional<int64_t> cachedSerial;  // nothing: no cached envelope
        std::string serialFile;
        int64_t served;
        int64_t floor;
    };
    // In the second row the cached envelope has serial 6 and the record says 9, so the cached file
    // is itself too old to be used. The line break after the 9 must not make the record
    // unreadable.
    const Case cases[] = {
        {"no cached envelope", std::nullopt, "200", 150, 200},
        {"a cached envelope older than the record", 6, "9\n", 3, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Cached());
        if (c.cachedSerial)
            cacheDir.write("control.json.pk3", ReadFileBytes(Publish("c.pk3", SerialJson(*c.cachedSerial))));
        cacheDir.write("control.json.pk3.serial", c.serialFile);
        NewTimeStamp(Publish("control.json.pk3", SerialJson(c.served)));
        // The refusal is thrown and not logged, because there is no payload to return; the empty
        // log below shows that it is not told twice.
        EXPECT_THROW_MSG(Raw()->DownloadAndDecrypt(http.Url("/files/control.json")),
                         RefusedWithoutCache(c.served, c.floor));
        EXPECT_TRUE(Log().empty());
        EXPECT_FALSE(PathExists(Transfer()));
        // A newer serial is taken as ever.
        NewTimeStamp(Publish("control.json.pk3", SerialJson(c.floor + 1)));
        // Serial 201 in the first row and 10 in the second: one above the floor is enough, and the
        // record then moves up to it.
        EXPECT_EQ(Raw()->DownloadAndDecrypt(http.Url("/files/control.json")), SerialJson(c.floor + 1));
        EXPECT_EQ(ReadFileBytes(Cached() + ".serial"), std::to_string(c.floor + 1));
    }
}

// At start-up the refusal is the one line about the control file.
TEST_F(EnvelopeDownloadTest, AtStartUpARefusalWithoutACacheIsOneLine) {
    korvid_test::LocalHttpServer http(www.path());
    EnvGuard discdb("KORVID_DISCDB_SERVER", "127.0.0.1:1");
    cacheDir.write("control.json.pk3.serial", "200");
    Publish("updates/control.json.pk3", SerialJson(150));
    StartWorker("127.0.0.1:" + std::to_string(http.port()));
    EXPECT_EQ(worker->GetCtrlFileInstance(), nullptr);
    std::vector<std::string> aboutControlFile;
    // Other start-up lines, such as the one about the closed disc database port, are left out.
    // Looking for zip as well would catch a reader's complaint about the missing cached file.
    for (const std::string& line : startUpLog) {
        if (line.find("control file") != std::string::npos || line.find("zip") != std::string::npos)
            aboutControlFile.push_back(line);
    }
    EXPECT_EQ(aboutControlFile, std::vector<std::string>{RefusedWithoutCache(150, 200)});
}

TEST_F(EnvelopeDownloadTest, AnExpiredControlFileIsReportedAndStillUsed) {
    korvid_test::LocalHttpServer http(www.path());
    EnvGuard discdb("KORVID_DISCDB_SERVER", "127.0.0.1:1");
    const std::string expired =
        "The update control file expired on 1971-01-01 (UTC): the update server may be serving an old file, so "
        "newer updates may be missing. It is used all the same.";
    // The expiry is given in seconds since 1970. 31536000 is 365 days of 86400 seconds, which is
    // the 1971-01-01 of the message, and 4102444800 is the first second of 2100.
    struct Case {
        const char* name;
        std::string stamp;
        bool reported;
    };
    // In this order: a file without a serial is taken only before any serial.
    const Case cases[] = {
        {"no stamp", "", false},
        {"expired", "\"serial\": 5, \"expires\": 31536000, ", true},
        {"expires in 2100", "\"serial\": 6, \"expires\": 4102444800, ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expiry is reported during start-up, so each row needs a worker of its own. It is
        // stopped before the server setting is put back and set again.
        worker.reset();
        server_.reset();
        startUpLog.clear();
        NewTimeStamp(Publish("updates/control.json.pk3", ControlJson(c.stamp)));
        StartWorker("127.0.0.1:" + std::to_string(http.port()));
        EXPECT_NE(worker->GetCtrlFileInstance(), nullptr);
        EXPECT_EQ(std::count(startUpLog.begin(), startUpLog.end(), expired), c.reported ? 1 : 0);
    }
}

// --- the publisher tool and the start-up step ---

korvid_test::CommandResult Publisher(std::vector<std::string> arguments) {
    // The arguments are taken by value, so the path of the tool can be put in front without
    // changing the caller's list.
    arguments.insert(arguments.begin(), KORVID_PUBLISH_TOOL);
    return korvid_test::RunCommand(arguments);
}

// Returns nothing because ASSERT needs a void function. A failure here ends this function alone;
// the calling test is marked as failed but goes on.
void RunPublisher(const std::vector<std::string>& arguments) {
    const korvid_test::CommandResult r = Publisher(arguments);
    ASSERT_EQ(r.exit_code, 0u) << r.err << r.out;
}

class PublishedControlFileTest : public EnvelopeDownloadTest {
protected:
    // Keys, a control file naming one archive, and its envelope under
    // /updates/ on the server, all made by the tool.
    void PublishWithTool() {
        RunPublisher({"keygen", "--private", dir.file("release.pem"), "--public", dir.file("release.pub.pem")});
        // 12345 bytes of 'z', so that ExpectPublished can work out the same length and digest
        // again without reading the file.
        archive = www.write("archives/manager-1.0.26.zip", std::string(12345, 'z'));
        // Each --item takes channel, platform, version, archive file and URL. The tool reads the
        // length and digest from the archive, while the URL is just text to it and need not be
        // reachable.
        RunPublisher({"control", "--out", dir.file("control.json"), "--item", "stable", "win32", "1.0.26", archive,
                      "http://127.0.0.1:8000/archives/manager-1.0.26.zip", "--item", "dev", "pi", "2.0.1", archive,
                      "http://127.0.0.1:8000/archives/pi.zip"});
        www.mkdir("updates");
        RunPublisher({"envelope", "--key", dir.file("release.pem"), "--name", "control.json", "--in",
                      dir.file("control.json"), "--out", www.file("updates/control.json.pk3")});
    }

    void ExpectPublished() {
        ASSERT_TRUE(korvid_test::WaitFor([&] { return worker->GetCtrlFileInstance() != nullptr; }));
        const ICtrlFile* ctrl = worker->GetCtrlFileInstance();
        const CtrlFileUpdateSection* win = ctrl->GetManagerUpdateSection(QUALITY_STABLE, PLATFORM_WIN32);
        EXPECT_EQ(win->major, 1);
        EXPECT_EQ(win->minor, 0);
        EXPECT_EQ(win->build, 26);
        EXPECT_EQ(win->length, 12345);
        // A SHA-512 digest has 64 bytes, so the control file carries 128 hexadecimal characters.
        EXPECT_EQ(win->sha512, vekm::bin2hex(korvid_test::Digest(EVP_sha512(), std::string(12345, 'z')).data(), 64));
        EXPECT_EQ(win->url, "http://127.0.0.1:8000/archives/manager-1.0.26.zip");
        // The launcher section comes from the pi item, whose version 2.0.1 gives build 1. No pi
        // item was given for the stable channel, and its section is there all the same, with an
        // empty URL.
        EXPECT_EQ(ctrl->GetLauncherUpdateSection(QUALITY_DEV)->build, 1);
        EXPECT_EQ(ctrl->GetLauncherUpdateSection(QUALITY_STABLE)->url, "");
    }

    std::string archive;
};

TEST_F(PublishedControlFileTest, TheWorkerPublishesTheControlFileMadeByTheTool) {
    korvid_test::LocalHttpServer http(www.path());
    PublishWithTool();
    // Replaces the test's own public key by the one the tool has just made; with the old one the
    // tool's envelope would be refused. It has to be in place before the worker starts.
    keyOverride = std::make_unique<EnvGuard>("KORVID_UPDATE_KEY", dir.file("release.pub.pem"));
    StartWorker("127.0.0.1:" + std::to_string(http.port()));
    ExpectPublished();
    // The message after << is evaluated when the check fails, so front is not called on an empty
    // log.
    EXPECT_TRUE(startUpLog.empty()) << startUpLog.front();
    EXPECT_TRUE(PathExists(Cached()));
}

TEST_F(PublishedControlFileTest, ATamperedEnvelopeIsRefusedAndTheCachedOneUsed) {
    korvid_test::LocalHttpServer http(www.path());
    PublishWithTool();
    keyOverride = std::make_unique<EnvGuard>("KORVID_UPDATE_KEY", dir.file("release.pub.pem"));
    // The same envelope serves as the cached copy before the served one is altered, so
    // ExpectPublished can expect identical contents from the fallback.
    cacheDir.write("control.json.pk3", ReadFileBytes(www.file("updates/control.json.pk3")));
    std::string bad = ReadFileBytes(www.file("updates/control.json.pk3"));
    // The name has 16 characters, so offset 100 lies 84 bytes past its end and inside the
    // signature, which is 256 bytes long. Key and body stay intact, so this is refused by the
    // signature check alone.
    bad[bad.find("control.json.sig") + 100] ^= 0x40;
    www.write("updates/control.json.pk3", bad);
    StartWorker("127.0.0.1:" + std::to_string(http.port()));
    ExpectPublished();
    EXPECT_EQ(std::count(startUpLog.begin(), startUpLog.end(), "Downloaded file was corrupt"), 1);
}

TEST_F(EnvelopeDownloadTest, WithoutAnyControlFileNoneIsPublished) {
    StartWorker();
    // The start-up still finishes without a control file. Code that asks for the instance must
    // therefore be ready for a null pointer.
    EXPECT_EQ(worker->GetCtrlFileInstance(), nullptr);
    // The failed download is the one error: the missing cache is not
    // reported again as "Opening zip file failed : ...".
    EXPECT_EQ(std::count(startUpLog.begin(), startUpLog.end(), kNoAnswer), 1) << ::testing::PrintToString(startUpLog);
    EXPECT_EQ(std::count(startUpLog.begin(), startUpLog.end(), "Opening zip file failed : " + Cached()), 0);
}

// Envelopes made by the tool open with the program's own code, whatever the
// payload and the member names' stem.
TEST(PublisherToolTest, EnvelopesRoundTripThroughTheProgram) {
    TempDir dir;
    RunPublisher({"keygen", "--private", dir.file("k.pem"), "--public", dir.file("k.pub.pem")});
    EnvGuard key("KORVID_UPDATE_KEY", dir.file("k.pub.pem"));
    std::string binary(70000, '\0');
    // Cuts the value to its low byte: i = 1 gives 7919 >> 3 = 989, which is 0xDD. The result
    // covers zero bytes and values above 127, so a step that treated the payload as text would be
    // noticed.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 7919) >> 3);
    struct Case {
        const char* name;
        std::string stem;
        std::string payload;
    };
    const Case cases[] = {
        {"empty payload", "empty.bin", ""},
        {"one byte", "one.txt", "x"},
        {"binary payload", "blob.dat", binary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir.write("in/" + c.stem, c.payload);
        const std::string out = dir.file(c.stem + ".pk3");
        // No --name is given, so the tool takes the stem of the member names from the input file's
        // own name. The reads below depend on that.
        RunPublisher({"envelope", "--key", dir.file("k.pem"), "--in", in, "--out", out});
        auto archive = VekUnzipFactory::CreateInstance(vekm::FromUTF8ExW(out));
        const vek_buf k = archive->ReadFile(c.stem + ".key");
        const vek_buf body = archive->ReadFile(c.stem + ".bf");
        const vek_buf sig = archive->ReadFile(c.stem + ".sig");
        // 256 bytes are the 2048 bits of the RSA key; both the wrapped key and the signature have
        // exactly that size, and decrypt_buf refuses any other.
        EXPECT_EQ(k.size(), 256u);
        EXPECT_EQ(sig.size(), 256u);
        vek_buf payload;
        std::string error;
        ASSERT_TRUE(decrypt_buf(k.data_const(), k.size(), body.data_const(), body.size(), sig.data_const(), sig.size(),
                                payload, error))
            << error;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload.data_const()), payload.size()), c.payload);
    }
}

// The stamp that rollback protection reads, as the tool writes it.
TEST(PublisherToolTest, ControlFilesCarryASerialAndAnExpiry) {
    TempDir dir;
    // Taken before the tool runs, with a second reading after it. The tool's own clock value must
    // lie between the two, so a slow run does not make the test fail.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int64_t serial;   // -1: the time of the run
        int64_t expires;  // -1: 90 days after the time of the run
    };
    // Apart from -1, a negative expiry holds a number of days: -10 stands for 10 days, or 864000
    // seconds. Zero is a real value, meaning that the file has no expiry, and is compared exactly.
    const Case cases[] = {
        {"defaults", {}, -1, -1},
        {"given serial and expiry", {"--serial", "42", "--expires", "31536000"}, 42, 31536000},
        {"never expires", {"--serial", "43", "--expires", "0"}, 43, 0},
        {"valid for 10 days", {"--valid-days", "10"}, -1, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"control", "--out", dir.file("c.json")};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        RunPublisher(arguments);
        const int64_t after = static_cast<int64_t>(std::time(nullptr));
        const CtrlFileStamp stamp = CtrlFile::ReadStamp(ReadFileBytes(dir.file("c.json")));
        if (c.serial >= 0) {
            EXPECT_EQ(stamp.serial, c.serial);
        } else {
            EXPECT_GE(stamp.serial, before);
            EXPECT_LE(stamp.serial, after);
        }
        if (c.expires >= 0) {
            EXPECT_EQ(stamp.expires, c.expires);
        } else {
            const int64_t days = c.expires == -1 ? 90 : -c.expires;
            EXPECT_GE(stamp.expires, before + days * 86400);
            EXPECT_LE(stamp.expires, after + days * 86400);
        }
    }
}

// An expiry that is not in the future may be meant (to see the manager's
// warning), so it is written, but never without a word.
TEST(PublisherToolTest, AnExpiryNotInTheFutureIsWrittenWithAWarning) {
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string date;  // empty: no warning
    };
    // "today" is a placeholder, replaced by the current date in UTC below. 253402300799 is the
    // last second of the year 9999 and gives no warning, and neither does 0, which lies in the
    // past as a time but means no expiry.
    const Case cases[] = {
        {"1970", {"--expires", "1"}, "1970-01-01"},
        {"valid for no days", {"--valid-days", "0"}, "today"},
        {"the last second there is", {"--expires", "253402300799"}, ""},
        {"never", {"--expires", "0"}, ""},
        {"the default", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"control", "--out", dir.file("c.json")};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const std::time_t now = std::time(nullptr);
        const korvid_test::CommandResult r = Publisher(arguments);
        // The warning does not change the exit code, so a script that calls the tool goes on as
        // usual.
        EXPECT_EQ(r.exit_code, 0u) << r.err;
        std::string date = c.date;
        if (date == "today") {
            char text[16];
            std::strftime(text, sizeof text, "%Y-%m-%d", std::gmtime(&now));
            date = text;
        }
        // The error output is compared as a whole, so in the rows without a date any stray line
        // would fail the test.
        EXPECT_EQ(r.err, date.empty() ? std::string()
                                      : "korvid-publish: warning: the file expires on " + date +
                                            " (UTC), which is not in the future: the manager will report it as "
                                            "expired from the start\n");
        EXPECT_NO_THROW(CtrlFile::ReadStamp(ReadFileBytes(dir.file("c.json"))));
    }
}

TEST(PublisherToolTest, BadInputGetsAClearMessageAndAFailingExit) {
    TempDir dir;
    RunPublisher({"keygen", "--private", dir.file("k.pem"), "--public", dir.file("k.pub.pem")});
    const std::string payload =
        dir.write("control.json", "{\"v1\": {\"dev\": {\"manager\": {}}, \"stable\": {\"manager\": {}}}}");
    EVP_PKEY* small = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024));
    // For "EC" the variadic argument is the name of the curve as a string, where RSA takes a size.
    EVP_PKEY* ec = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    ASSERT_TRUE(small && ec);
    const std::string smallPath = dir.write("small.pem", korvid_test::PrivatePem(small));
    const std::string ecPath = dir.write("ec.pem", korvid_test::PrivatePem(ec));
    // The PEM files are written by now and the rows below use just their paths, so both keys can
    // go.
    EVP_PKEY_free(small);
    EVP_PKEY_free(ec);
    // All envelope rows name the same output file, which lets one check at the end show that none
    // of the failing runs left an envelope behind.
    auto envelope = [&](const std::string& key, const std::string& in) {
        return std::vector<std::string>{"envelope", "--key", key, "--in", in, "--out", dir.file("out.pk3")};
    };
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string message;
    };
    // The limits are tested from both sides: 253402300800 is one second past the expiry that the
    // test above accepts. 999999999999999999 days, turned into seconds, would not fit in 64 bits,
    // so that row must be refused before the multiplication can wrap.
    const Case cases[] = {
        {"missing key file", envelope(dir.file("absent.pem"), payload), "cannot read " + dir.file("absent.pem")},
        {"public key given as the signing key", envelope(dir.file("k.pub.pem"), payload),
         dir.file("k.pub.pem") + " is not an unencrypted private key in PEM form"},
        {"EC key", envelope(ecPath, payload), ecPath + " is not an RSA key"},
        {"1024-bit key", envelope(smallPath, payload),
         smallPath + " is a 1024-bit key; envelopes need a 2048-bit RSA key"},
        {"missing payload", envelope(dir.file("k.pem"), dir.file("absent.json")),
         "cannot read " + dir.file("absent.json")},
        {"payload that is not a control file",
         envelope(dir.file("k.pem"), dir.write("control.json.bad/control.json", "[]")),
         dir.file("control.json.bad/control.json") + " is not a control file the manager can read: Invalid JSON cast"},
        {"keygen over an existing key",
         {"keygen", "--private", dir.file("k.pem"), "--public", dir.file("x.pem")},
         "cannot create " + dir.file("k.pem") + " (an existing key is never overwritten)"},
        {"unknown channel",
         {"control", "--out", dir.file("c.json"), "--item", "beta", "win32", "1.0.0", payload, "http://h/x"},
         "channel beta is not dev or stable"},
        {"https URL",
         {"control", "--out", dir.file("c.json"), "--item", "dev", "pi", "1.0.0", payload, "https://h/x"},
         "URL https://h/x does not start with http://"},
        {"bad version",
         {"control", "--out", dir.file("c.json"), "--item", "dev", "pi", "1.0", payload, "http://h/x"},
         "version 1.0 is not major.minor.build"},
        {"missing archive",
         {"control", "--out", dir.file("c.json"), "--item", "dev", "pi", "1.0.0", dir.file("no.zip"), "http://h/x"},
         "cannot read " + dir.file("no.zip")},
        {"serial not a number",
         {"control", "--out", dir.file("c.json"), "--serial", "12a"},
         "--serial needs a whole number, not 12a"},
        {"days that overflow the expiry",
         {"control", "--out", dir.file("c.json"), "--valid-days", "999999999999999999"},
         "--valid-days 999999999999999999 puts the expiry past the year 9999"},
        {"days past the year 9999",
         {"control", "--out", dir.file("c.json"), "--valid-days", "3000000"},
         "--valid-days 3000000 puts the expiry past the year 9999"},
        {"an expiry past the year 9999",
         {"control", "--out", dir.file("c.json"), "--expires", "253402300800"},
         "--expires 253402300800 is past the year 9999"},
        {"expiry given twice over",
         {"control", "--out", dir.file("c.json"), "--expires", "5", "--valid-days", "3"},
         "--expires and --valid-days both given"},
        {"no command", {}, "no command given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const korvid_test::CommandResult r = Publisher(c.arguments);
        EXPECT_NE(r.exit_code, 0u);
        // Compares the first line alone, so the tool may print more after it. Without a line break
        // find returns npos, and substr then takes the whole text.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "korvid-publish: " + c.message);
    }
    EXPECT_FALSE(PathExists(dir.file("out.pk3")));
}

}  // namespace
