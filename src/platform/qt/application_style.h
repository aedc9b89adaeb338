// Inside the forms layer: the style of the whole application.
#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QPointer>
#include <QProxyStyle>
#include <QWidget>

#include <optional>

namespace platform {

/// A standard icon of a style, fetched from the style the first time it is
/// drawn or measured.
class DeferredStandardIcon final : public QIconEngine {
public:
  DeferredStandardIcon(const QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
      : style_(style), which_(which), widget_(const_cast<QWidget*>(widget)), hadWidget_(widget != nullptr) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return Icon().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  QString iconName() override { return Icon().name(); }
  QString key() const override { return QStringLiteral("DeferredStandardIcon"); }
  QIconEngine* clone() const override { return new DeferredStandardIcon(*this); }

private:
  const QIcon& Icon() {
    if (!icon_) {
      // The widget it was asked for may be gone by now; the style stays as
      // long as the application's style is this one.
      const QWidget* widget = hadWidget_ ? widget_.data() : nullptr;
      icon_ = style_ ? style_->standardIcon(which_, nullptr, widget) : QIcon();
    }
    return *icon_;
  }

  QPointer<const QStyle> style_;
  QStyle::StandardPixmap which_;
  QPointer<QWidget> widget_;
  bool hadWidget_;
  std::optional<QIcon> icon_;
};

/// The desktop's style, unchanged but for when it reads two pictures: the
/// "more" button every menu bar makes (shown only when its titles do not
/// fit) gets its icon when the button is first drawn, not as the bar is
/// made. Reading it from its file makes Qt load every image format plugin
/// it has, and the libraries under them, to tell the file's format, before
/// the first paint, for a picture that a menu of three titles never shows.
class ApplicationStyle final : public QProxyStyle {
public:
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    if (option == nullptr && (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton))
      return QIcon(new DeferredStandardIcon(baseStyle(), which, widget));
    return QProxyStyle::standardIcon(which, option, widget);
  }
};

}  // namespace platform
