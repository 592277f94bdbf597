/*
 * Reads keys through one function, so the Esc poll and the draining loop share its wait once the
 * main screen shows.
 */
#include "shell/Keys.h"

#include "KVWINDOW/KVWINDOW.h"
#include "platform/Console.h"
#include "platform/KeyCodes.h"

int displaying_main_screen = 0;

int Vora_getch() {
    if (displaying_main_screen)
        dos::waitkey();
    return ReadKey();
}

bool EscTyped() {
    return dos::kbhit() && Vora_getch() == dos::keycode::kEsc;
}

void DiscardWaitingKeys() {
    while (dos::kbhit())
        Vora_getch();
}
