/*
 * Reads keys for the program, calling dos::waitkey first once displaying_main_screen is set.
 */
#include "shell/Keys.h"

#include "KVWINDOW/KVWINDOW.h"

int displaying_main_screen = 0;

int Vora_getch() {
    if (displaying_main_screen)
        dos::waitkey();
    return ReadKey();
}

void DiscardWaitingKeys() {
    while (dos::kbhit())
        Vora_getch();
}
