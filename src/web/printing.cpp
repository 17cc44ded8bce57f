#include "web/printing.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

namespace {

// One print at a time per view: the printer must outlive the runtime's asynchronous print job.
class PagePrinting : public QObject {
public:
    explicit PagePrinting(QWebEngineView *view) : QObject(view), view_(view)
    {
        connect(view->page(), &QWebEnginePage::printRequested, this, &PagePrinting::printRequested);
        connect(view, &QWebEngineView::printFinished, this, [this](bool) { printer_.reset(); });
    }

private:
    void printRequested()
    {
        if (printer_)
            return;
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setDocName(view_->title());
        auto *dialog = new QPrintDialog(printer_.get(), view_->window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, this, [this](int result) {
            if (result == QDialog::Accepted)
                view_->print(printer_.get());
            else
                printer_.reset();
        });
        // Window-modal and without a nested loop: the program's timers keep running meanwhile.
        dialog->open();
    }

    QWebEngineView *view_;
    std::unique_ptr<QPrinter> printer_;
};

} // namespace

void attachPrinting(QWebEngineView *view)
{
    new PagePrinting(view);
}
