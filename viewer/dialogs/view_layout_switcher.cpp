/*
 * Rearranges the main window's view controls when the layout changes or one view is shown alone.
 * The view_layout functions supply the rectangles; the code here turns them into geometry and
 * visibility calls on the widgets and skin buttons. SwitchTo and ShowOneView both set layout_ and
 * shown_ before they call UpdateIndicators, which finds its positions from those two fields. A
 * motion or sensor flag changed through Flags() shows only after UpdateIndicators runs again.
 */
#include "viewer/dialogs/view_layout_switcher.h"

#include "media/skin/skin_manager.h"

namespace viewer {

namespace {

// A null widget is skipped, so a view may lack some of its controls.
void SetVisible(QWidget* widget, bool visible) {
    if (widget)
        widget->setVisible(visible);
}

void Move(QWidget* widget, const LayoutRect& rect) {
    if (widget)
        widget->setGeometry(ToQRect(rect));
}

}  // namespace

QRect ToQRect(const LayoutRect& rect) { return QRect(rect.x, rect.y, rect.width, rect.height); }

CViewLayoutSwitcher::CViewLayoutSwitcher(QWidget* window, media::skin::CSkinManager& skin,
                                         const std::array<ViewWidgets, kViewCount>& views, DisplayReader readDisplay)
    : window_(window), skin_(skin), views_(views), readDisplay_(std::move(readDisplay)) {}

void CViewLayoutSwitcher::SetSelectedView(int view) {
    if (view >= 0 && view < kViewCount)
        selected_ = view;
}

void CViewLayoutSwitcher::PlaceAtStart() {
    layout_ = previous_ = ViewLayout::Sixteen;
    shown_ = FirstViews(kViewCount);
    for (int view = 0; view < kViewCount; ++view) {
        // Cell and view index are the same in the 16-view layout and stay within 0-15, so the
        // optional holds a value here.
        MoveView(view, *PlacementOfCell(ViewLayout::Sixteen, view));
        const ViewWidgets& widgets = views_[view];
        SetVisible(widgets.motion, false);
        SetVisible(widgets.sensor, false);
        SetVisible(widgets.panel, false);
        SetVisible(widgets.panelOk, false);
    }
}

void CViewLayoutSwitcher::SetButtonsVisible(int view, bool visible) {
    // The three button kinds lie 16 rows apart: view 5 has rows 21, 37 and 53.
    for (int kind = 0; kind < 3; ++kind)
        SetVisible(skin_.Button(layout_rows::ViewButtonRow(kind, view)), visible);
}

void CViewLayoutSwitcher::SetReportsClicks(int view, bool reports) {
    // With the attribute set, Qt passes mouse events on to the parent as if the picture were not
    // there.
    if (QWidget* video = views_[view].video)
        video->setAttribute(Qt::WA_TransparentForMouseEvents, !reports);
}

void CViewLayoutSwitcher::HideView(int view) {
    SetButtonsVisible(view, false);
    const ViewWidgets& widgets = views_[view];
    for (QWidget* widget : {widgets.video, widgets.caption, widgets.panel, widgets.panelOk})
        SetVisible(widget, false);
}

// The view's buttons and caption, and its picture or, while a message is up, its panel.
void CViewLayoutSwitcher::ShowView(int view) {
    SetButtonsVisible(view, true);
    const ViewWidgets& widgets = views_[view];
    SetVisible(widgets.caption, true);
    const bool panel = flags_[view].panelShown;
    SetVisible(widgets.video, !panel);
    SetVisible(widgets.panel, panel);
    SetVisible(widgets.panelOk, panel);
}

void CViewLayoutSwitcher::MoveView(int view, const ViewPlacement& placement) {
    const ViewWidgets& widgets = views_[view];
    Move(widgets.caption, placement.caption);
    // Panel and picture share one rectangle, so ShowView can swap them without moving anything.
    Move(widgets.panel, placement.video);
    Move(widgets.panelOk, placement.okButton);
    Move(skin_.Button(layout_rows::ViewButtonRow(0, view)), placement.onOff);
    Move(skin_.Button(layout_rows::ViewButtonRow(1, view)), placement.capture);
    Move(skin_.Button(layout_rows::ViewButtonRow(2, view)), placement.record);
    Move(widgets.video, placement.video);
}

void CViewLayoutSwitcher::GiveLayoutButton(ViewLayout layout, bool active) {
    // The one-view layout has no button, so entering or leaving it changes no bitmap here.
    if (const auto button = LayoutButtonOf(layout))
        skin_.SetButtonBitmaps(button->row, active ? button->active : button->normal);
}

void CViewLayoutSwitcher::RepaintLayoutArea() {
    if (window_)
        window_->update(ToQRect(kLayoutRepaintArea));
}

bool CViewLayoutSwitcher::SwitchTo(ViewLayout target) {
    if (target == ViewLayout::One)
        return false;
    previous_ = layout_;
    if (layout_ == target)
        return false;
    // layout_ still names the old layout here, so the old button gets its normal look; the new one
    // gets its active look at the end, once layout_ has changed.
    GiveLayoutButton(layout_, false);

    // Everything is hidden before the move, so views that drop out stay hidden and the others do
    // not appear at their old places.
    for (int view = 0; view < kViewCount; ++view)
        HideView(view);
    skin_.HideButtons(layout_rows::kDZoom, 1);
    if (onZoomReset)
        onZoomReset();
    skin_.SetButtonBitmaps(layout_rows::kDZoom, kDZoomNormalLook);
    skin_.HideButtons(layout_rows::kCameraFirst, layout_rows::kCameraCount);

    // Without a reader the first four or nine views are used, as when nothing is stored.
    shown_ = ShownViews(target, readDisplay_ ? readDisplay_(target) : std::nullopt, selected_);
    layout_ = target;
    // The lookup needs the new layout_ and shown_. A view that is not shown has no placement and
    // keeps its old geometry.
    for (int view = 0; view < kViewCount; ++view)
        if (const auto placement = PlaceView(layout_, shown_, view))
            MoveView(view, *placement);

    skin_.ChangeBackground(LayoutBackground(layout_));
    RepaintLayoutArea();
    for (int view = 0; view < kViewCount; ++view) {
        if (!shown_[view])
            continue;
        ShowView(view);
        // Undoes the mouse setting that ShowOneView made; under a panel the hidden picture keeps
        // the setting it had.
        if (!flags_[view].panelShown)
            SetReportsClicks(view, true);
    }
    UpdateIndicators();
    GiveLayoutButton(layout_, true);
    return true;
}

void CViewLayoutSwitcher::ShowOneView(int view) {
    if (view < 0 || view >= kViewCount)
        return;
    selected_ = view;
    // The main window takes the mouse over the picture for the digital zoom.
    SetReportsClicks(view, false);
    for (int other = 0; other < kViewCount; ++other)
        if (other != view)
            HideView(other);
    shown_ = ShownViews(ViewLayout::One, std::nullopt, view);
    ShowView(view);
    SetVisible(views_[view].video, true);
    skin_.ShowButtons(layout_rows::kDZoom, 1);
    if (flags_[view].admin)
        skin_.ShowButtons(layout_rows::kCameraFirst, layout_rows::kCameraCount);

    previous_ = layout_;
    GiveLayoutButton(layout_, false);
    layout_ = ViewLayout::One;
    skin_.ChangeBackground(LayoutBackground(layout_));
    RepaintLayoutArea();
    // This layout has just cell 0, whatever the view's index.
    MoveView(view, *PlacementOfCell(ViewLayout::One, 0));
    UpdateIndicators();
}

void CViewLayoutSwitcher::UpdateIndicators() {
    for (const ViewWidgets& widgets : views_) {
        SetVisible(widgets.motion, false);
        SetVisible(widgets.sensor, false);
    }
    for (int view = 0; view < kViewCount; ++view) {
        const ViewFlags& flags = flags_[view];
        if (!flags.motion && !flags.sensor)
            continue;
        const auto placement = PlaceView(layout_, shown_, view);
        if (!placement)
            continue;  // not shown in this layout
        const ViewWidgets& widgets = views_[view];
        if (flags.motion && widgets.motion) {
            Move(widgets.motion, placement->motion);
            widgets.motion->show();
        }
        if (flags.sensor && widgets.sensor) {
            Move(widgets.sensor, placement->sensor);
            widgets.sensor->show();
        }
    }
}

QRect CViewLayoutSwitcher::PanelRepaintArea(int view, bool fullScreen) const {
    // The qualified name selects the free function, which the member of the same name would
    // otherwise hide.
    return ToQRect(viewer::PanelRepaintArea(layout_, shown_, view, fullScreen));
}

}  // namespace viewer
