/*
 * Assembles the main window in its constructor: look, menu, two timers, then the form's events.
 * Each event is a lambda capturing this that forwards to a member function, so the handlers work
 * on this form and must not outlive it. Nothing here touches the scene; that waits for FormCreate.
 */
#include "app/form1.h"

#include "app/form1_description.h"

using namespace platform;

TForm1* Form1 = nullptr;

TForm1::TForm1() {
  SetCaption(kFormCaption);
  SetColor(kFormColor);
  SetFont(TFont{"Arial", -15, 204});

  MainMenu1 = new TMainMenu(this);
  // Reads MainMenu1 when called, so the menu must exist first; the menu is passed as constructor
  // argument even for nested items, while parent sets the nesting.
  auto item = [this](TMenuItem* parent, const char* caption) {
    auto* result = new TMenuItem(MainMenu1);
    result->SetCaption(caption);
    parent->Add(result);
    return result;
  };
  N1 = item(MainMenu1->Items(), "Действия:");
  N6 = item(N1, "Очиститка + Старт");
  N4 = item(N1, "Торпеда");
  N9 = item(MainMenu1->Items(), "Настройка");
  PenWidth1 = item(N9, "Pen.Width");
  PenColor1 = item(N9, "Pen.Color");
  N5 = item(MainMenu1->Items(), "Выход");
  N6->OnClick = [this](TObject* s) { N6Click(s); };
  N4->OnClick = [this](TObject* s) { N4Click(s); };
  PenWidth1->OnClick = [this](TObject* s) { PenWidth1Click(s); };
  PenColor1->OnClick = [this](TObject* s) { PenColor1Click(s); };
  N5->OnClick = [this](TObject* s) { N5Click(s); };
  SetMenu(MainMenu1);
  SetBounds(kFormLeft, kFormTop, kFormWidth, kFormHeight);

  TM1 = new TTimer(this);
  TM1->SetInterval(kTorpedoTimerMs);
  TM1->OnTimer = [this](TObject* s) { TM1Timer(s); };
  TM2 = new TTimer(this);
  TM2->SetInterval(kShipTimerMs);
  TM2->OnTimer = [this](TObject* s) { TM2Timer(s); };

  // Assigned after SetBounds, so sizing the window above cannot reach FormResize before FormCreate
  // has prepared the scene.
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  OnResize = [this](TObject* s) { FormResize(s); };
  OnPaint = [this](TObject* s) { FormPaint(s); };
  OnClick = [this](TObject* s) { FormClick(s); };
  OnKeyDown = [this](TObject* s, std::uint16_t& key, TShiftState shift) { FormKeyDown(s, key, shift); };
}
