/*
 * Checks a drive's disc images one after another and turns the outcomes into a table or a JSON
 * document, plus an exit status. Run settles the list of names before it reads any image, then
 * passes each path to VerifyImage with a callback that both draws the progress and carries Ctrl+C
 * back as a request to stop. A corrupt or unreadable image makes the status a failure but does not
 * keep the rest from being checked.
 */
#include "cli/VerifyCommand.h"

#include <list>

#include "cli/CliText.h"
#include "cli/DeviceSession.h"
#include "cli/ProgressBar.h"
#include "cli/TextTable.h"
#include "vek/container/VekContainerFactory.h"
#include "vek/process/vek_console.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/text/vekm_text.h"

namespace {

// The container reads in blocks of this size between two progress calls.
constexpr uint32_t kBlockSize = 1u << 20;

}  // namespace

int VerifyCommand::Run(CommandContext& context) {
    const std::vector<std::string>& operands = context.line.Operands();
    DeviceSession session(context.line.Development());
    if (!session.WaitForFirstPass()) return EXIT_STATUS_FAILED;
    const DriveInfo drive = session.FindDrive(operands[0]);
    session.ReportErrors(context.out);
    std::list<std::wstring> names;
    // Names are not compared with each other, so an image given twice is checked and listed twice.
    for (size_t i = 1; i < operands.size(); ++i) names.push_back(DeviceSession::FindImage(drive, operands[i]).fileName);
    if (operands.size() == 1) {
        for (const DiscInfo& image : drive.discImages) names.push_back(image.fileName);
    }
    TextTable table;
    Json::Array list = Json::NewArray();
    // Stays true when there is nothing to check, so a drive without images ends with success.
    bool allGood = true;
    for (const std::wstring& name : names) {
        const std::string shown = CliText::Utf8(name);
        ProgressBar bar(context.out.Messages(), context.messagesOnTerminal, "Verifying " + shown, 0);
        const Outcome outcome = VerifyImage(vekm::join_path(vekm::join_path(drive.rootPath, L"disc"), name),
                                            [&bar](uint64_t done, uint64_t total) {
                                                bar.Update(done, total);
                                                return !vek_console_interrupted();
                                            });
        bar.Finish();
        if (outcome != Outcome::Good) allGood = false;
        table.AddRow({shown, OutcomeText(outcome)});
        Json::Object item = Json::NewObject();
        Json::Add(item, "file", Json::Text(name));
        Json::Add(item, "result", Json::Text(OutcomeText(outcome)));
        Json::Append(list, item);
        // Comes after the row is added: with three images and Ctrl+C during the second, the report
        // gives the first result, "interrupted" for the second, and leaves out the third.
        if (outcome == Outcome::Interrupted) break;
    }
    if (context.line.Json()) {
        Json::Object root = Json::NewObject();
        Json::Add(root, "root", Json::Text(drive.rootPath));
        Json::Add(root, "images", list);
        context.out.JsonDocument(root);
    } else {
        context.out.Result(table.ToText());
    }
    return allGood ? EXIT_STATUS_OK : EXIT_STATUS_FAILED;
}

VerifyCommand::Outcome VerifyCommand::VerifyImage(const std::wstring& path,
                                                  const std::function<bool(uint64_t, uint64_t)>& progress) {
    std::shared_ptr<IBlockingStream> stream;
    try {
        stream = VekFileStreamFactory::CreateInstance(path, VEK_OPEN_READ);
    } catch (const std::exception&) {
        return Outcome::Unreadable;
    }
    // The container is given a raw pointer to the stream; being declared after it, the container
    // is destroyed first.
    auto container = VekContainerFactory::CreateInstance(stream.get(), true);
    if (!container || !container->ReadHeader()) return Outcome::Corrupt;
    bool stopped = false;
    const bool good = container->VerifyContainer(
        [&](uint64_t done, uint64_t total) {
            stopped = !progress(done, total);
            return !stopped;
        },
        kBlockSize);
    // Tested before good, so that a stopped check is reported as interrupted whatever
    // VerifyContainer returned.
    if (stopped) return Outcome::Interrupted;
    return good ? Outcome::Good : Outcome::Corrupt;
}

const char* VerifyCommand::OutcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::Good: return "ok";
        case Outcome::Corrupt: return "corrupt";
        case Outcome::Unreadable: return "unreadable";
        default: return "interrupted";
    }
}
