/*
 * Turns the outcome of opening a slot into a message and a 1 or 0, with initkvwindows choosing
 * between a box and standard error.
 */
#include "fileview/OpenReport.h"

#include <cstdio>

#include "KVWINDOW/KVWINDOW.h"
#include "platform/Console.h"
#include "shell/Boxes.h"

int ReportOpen(OpenOutcome outcome) {
    switch (outcome) {
    case OpenOutcome::opened:
        return 1;
    case OpenOutcome::read_only:
        if (initkvwindows) {
            MessageBox("File could only be opened for READ", 2);
        } else {
            std::fputs("File could only be opened for READ\nHit any key to continue...\n", stderr);
            dos::getch();
        }
        // The same 1 as for opened: the result alone doesn't tell a caller that the file is
        // read-only.
        return 1;
    case OpenOutcome::failed:
        // Before the windows, the start-up names the file itself.
        if (initkvwindows)
            ErrorBox("File could not be opened");
        return 0;
    case OpenOutcome::no_memory:
        if (initkvwindows)
            ErrorBox("Could not allocate buffer in function: VoraFile::Open");
        else
            std::fputs("Could not allocate memory for file.\n", stderr);
        return 0;
    }
    // Each case above returns, so only a value without a case gets here; it counts as not opened.
    return 0;
}

int OpenAndReport(VoraFile& slot) {
    return ReportOpen(slot.Open());
}
