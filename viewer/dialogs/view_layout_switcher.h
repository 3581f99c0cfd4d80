#pragma once
// Applies the view layouts to the main window's controls: switching between the 4-, 9-
// and 16-view layouts, showing one view alone, and placing the event indicators.
#include "viewer/layout/view_layout.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace media::skin {
class CSkinManager;
}

namespace viewer {

// The controls of one view that are not skin buttons (those are rows of the skin).
struct ViewWidgets {
    QWidget* video = nullptr;
    QWidget* caption = nullptr;
    QWidget* motion = nullptr;
    QWidget* sensor = nullptr;
    QWidget* panel = nullptr;
    QWidget* panelOk = nullptr;
};

// What the main window knows of a view that decides how the layouts show it.
struct ViewFlags {
    bool panelShown = false;  // a message is up in place of the picture
    bool motion = false;
    bool sensor = false;
    bool admin = false;  // connected as "admin": camera control in the one-view layout
};

QRect ToQRect(const LayoutRect& rect);

class CViewLayoutSwitcher {
public:
    // The stored view list of the 4- or 9-view layout; nothing when none is stored.
    using DisplayReader = std::function<std::optional<std::string>(ViewLayout)>;

    // The window starts in the 16-view layout; PlaceAtStart puts the controls there.
    CViewLayoutSwitcher(QWidget* window, media::skin::CSkinManager& skin, const std::array<ViewWidgets, kViewCount>& views,
                        DisplayReader readDisplay);

    // Every view's controls at its 16-view cell (indicators, panels and "OK" hidden).
    void PlaceAtStart();
    // Switches to the 4-, 9- or 16-view layout; false when it was already shown (One is
    // not a target here: see ShowOneView).
    bool SwitchTo(ViewLayout target);
    // The one-view layout of view s.
    void ShowOneView(int view);
    // Hides all indicators, then shows each one that is on where the layout puts it.
    void UpdateIndicators();
    // The area to repaint when a view's message panel comes up.
    QRect PanelRepaintArea(int view, bool fullScreen) const;

    ViewLayout Layout() const { return layout_; }
    ViewLayout PreviousLayout() const { return previous_; }
    int SelectedView() const { return selected_; }
    void SetSelectedView(int view);
    const ViewSet& Shown() const { return shown_; }
    ViewFlags& Flags(int view) { return flags_.at(view); }
    const ViewFlags& Flags(int view) const { return flags_.at(view); }

    // Called when a layout change ends the selected view's digital zoom.
    std::function<void()> onZoomReset;

private:
    void HideView(int view);
    void ShowView(int view);
    void MoveView(int view, const ViewPlacement& placement);
    void SetButtonsVisible(int view, bool visible);
    void SetReportsClicks(int view, bool reports);
    void GiveLayoutButton(ViewLayout layout, bool active);
    void RepaintLayoutArea();

    QPointer<QWidget> window_;
    media::skin::CSkinManager& skin_;
    std::array<ViewWidgets, kViewCount> views_;
    DisplayReader readDisplay_;
    std::array<ViewFlags, kViewCount> flags_{};
    ViewLayout layout_ = ViewLayout::Sixteen;
    ViewLayout previous_ = ViewLayout::Sixteen;
    int selected_ = 0;
    ViewSet shown_ = FirstViews(kViewCount);
};

}  // namespace viewer
