// A page's window.print(), as a desktop browser does it: the system's print dialog for the page, then
// the page on the printer chosen there.
#pragma once

class QWebEngineView;

void attachPrinting(QWebEngineView *view);
