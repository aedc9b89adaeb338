// The main window: its components, as the form description names them, and
// every handler of the game. The handlers are defined by the subsystem they
// belong to: app/ (create, destroy, exit), scene/ (clearing, launcher,
// resize, paint), game/ (commands, ship, torpedo), settings/ (pen).
#pragma once

#include <cstdint>

#include "platform/forms.h"

class TForm1 : public platform::TForm {
public:
  /// Builds the window from its description; OnCreate runs afterwards.
  TForm1();

  platform::TMainMenu* MainMenu1;
  platform::TMenuItem* N1;         // "Действия:"
  platform::TMenuItem* N6;         //   "Очиститка + Старт"
  platform::TMenuItem* N4;         //   "Торпеда"
  platform::TMenuItem* N9;         // "Настройка"
  platform::TMenuItem* PenWidth1;  //   "Pen.Width"
  platform::TMenuItem* PenColor1;  //   "Pen.Color"
  platform::TMenuItem* N5;         // "Выход"
  platform::TTimer* TM1;           // torpedo flight, 10 ms
  platform::TTimer* TM2;           // ship step, interval set per round

  // app/
  void FormCreate(platform::TObject* Sender);
  void FormDestroy(platform::TObject* Sender);
  void N5Click(platform::TObject* Sender);

  // scene/
  void ClearScene();
  void DrawLauncher(double angle);
  void FormResize(platform::TObject* Sender);
  void FormPaint(platform::TObject* Sender);

  // game/
  void FormKeyDown(platform::TObject* Sender, std::uint16_t& Key, platform::TShiftState Shift);
  void FormClick(platform::TObject* Sender);
  void N6Click(platform::TObject* Sender);
  void N4Click(platform::TObject* Sender);
  void StartShip();
  void TM2Timer(platform::TObject* Sender);
  void TM1Timer(platform::TObject* Sender);

  // settings/
  void PenWidth1Click(platform::TObject* Sender);
  void PenColor1Click(platform::TObject* Sender);
};

extern TForm1* Form1;
