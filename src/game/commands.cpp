// The player's commands: starting a round, aiming and firing.
#include "app/form1.h"

using namespace platform;

void TForm1::FormKeyDown(TObject*, std::uint16_t&, TShiftState) {}
void TForm1::FormClick(TObject*) {}
void TForm1::N6Click(TObject*) {}
void TForm1::N4Click(TObject*) {}
void TForm1::StartShip() {}
