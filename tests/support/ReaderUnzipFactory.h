#pragma once
// The zip reader itself behind the factory interface the updater and the
// worker are given, for test programs that do not link the app library
// (which holds the application's own factory). Counts the archives opened.
#include <atomic>
#include <memory>
#include <string>

#include "contracts/IUnzipFactory.h"
#include "vek/zip/VekUnzipFactory.h"

namespace korvid_test {

class ReaderUnzipFactory : public IUnzipFactory {
public:
    std::shared_ptr<IUnzip> CreateUnzipInstance(const std::wstring& path) override {
        ++opened;
        return std::make_shared<Archive>(VekUnzipFactory::CreateInstance(path));
    }

    std::atomic<int> opened{0};

private:
    class Archive : public IUnzip {
    public:
        explicit Archive(std::shared_ptr<IVekUnzip> reader) : reader_(std::move(reader)) {}
        vek_buf ReadFile(const std::string& name) override { return reader_->ReadFile(name); }
        void TestAll(IVekZipNotify* notify) override { reader_->TestAll(notify); }
        void ExtractAll(const std::wstring& folder, IVekZipNotify* notify) override {
            reader_->ExtractAll(folder, notify);
        }
        void ExtractAllInto(vek_tree* folder, const std::wstring& name, IVekZipNotify* notify) override {
            reader_->ExtractAllInto(folder, name, notify);
        }

    private:
        std::shared_ptr<IVekUnzip> reader_;
    };
};

}  // namespace korvid_test
