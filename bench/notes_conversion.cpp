#include "notes_conversion.h"

#include "foldertree/folder_tree.h"
#include "notes/conversion_host.h"
#include "notes/conversion_run.h"
#include "notes/mail_converter.h"

namespace {

// Keeps the running flag and nothing else: the benchmark measures the conversion, not
// the printing of its log.
class CSilentHost : public CConversionHost {
public:
    bool IsRunning() const override { return m_bRunning; }
    void SetRunning(bool bRunning) override { m_bRunning = bRunning; }
    void AppendLogEntry(const CConversionLogEntry&) override {}
    void ShowProgress(bool) override {}
    void ReportProgress(const CConversionProgress&) override {}
    void ShowClosingMessage(EConversionClosing) override {}

private:
    bool m_bRunning = false;
};

// The run of `orvane-eml2nsf-cli convert SOURCE --new DEST`, every folder checked.
bool ConvertWithTheProduct(const CNotesConversionJob& job, CNotesConversionResult& result)
{
    CFolderTree tree;
    tree.SetItemCheck(tree.FillFolderTree(job.strSourceDir), true);
    CConversionSettings settings;
    settings.DestinationPath = job.strDestinationDir + "/";
    CMailConverter converter;
    converter.PrepareSession();
    CSilentHost host;
    host.SetRunning(true);
    const CConversionResult run = ConversionWorker(host, converter, tree, settings);
    if (!run.DatabaseOpened) {
        result.strError = "Database not created: " + run.FailureReason;
        return false;
    }
    result.nDocuments = run.Counts.nConverted;
    result.nFailed = run.Counts.nFailed + run.Counts.nUnreadable;
    return true;
}

} // namespace

NotesConversionFunction GetNotesConversion()
{
    return ConvertWithTheProduct;
}
