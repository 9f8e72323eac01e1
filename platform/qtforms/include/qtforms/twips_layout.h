#pragma once
// A form designed in twips (each control's left, top, width and height, as the forms
// are specified) laid out with Qt layouts, so that the platform's font, a larger one or
// another theme never clips or hides a control:
//
//   trk::TwipsLayout form(this);
//   form.add(Label1, 360, 240, 3960, 855);            // wrapped labels keep the designed width
//   form.add(ButtonOK, 240, 1560, 1335, 375);         // controls on one line make a row,
//   form.add(ButtonCancel, 1800, 1560, 1335, 375);    // in the order of their left edges
//   auto& depth = form.nest(FrameDepth, 240, 0, 4575, 1455);   // a frame and its own controls
//   depth.add(OptionDepthStep, 240, 240);             // no size: the control's own
//   form.apply(4680, 2865);                           // the designed size is the least size
//
// Controls whose designed rectangles overlap vertically form one row, placed left to
// right with the designed gaps; rows stack with the designed gaps between them. A
// control is never smaller than its designed size nor than its text needs (a line edit
// shows as many digits as it accepts); what a larger font needs more, the form grows by.
// A grid whose columns must line up across rows is given as a QGridLayout (add(layout, ...)).

#include <QLayout>
#include <QWidget>

#include <memory>
#include <type_traits>
#include <vector>

namespace trk {

class TwipsLayout {
public:
    explicit TwipsLayout(QWidget* container);
    ~TwipsLayout();
    TwipsLayout(const TwipsLayout&) = delete;
    TwipsLayout& operator=(const TwipsLayout&) = delete;

    // Places a control (or a layout of controls) at its designed rectangle, relative to
    // the container. A width or height of 0 takes the control's own. Qt::AlignRight keeps
    // the control at the row's right end.
    template <class W>
    W* add(W* control, int left, int top, int width = 0, int height = 0, Qt::Alignment align = {})
    {
        if constexpr (std::is_base_of_v<QLayout, W>)
            place(nullptr, control, left, top, width, height, align);
        else
            place(control, nullptr, left, top, width, height, align);
        return control;
    }

    // A container inside this one (a frame, a group box) with controls of its own.
    TwipsLayout& nest(QWidget* container, int left, int top, int width, int height);

    // Builds the layouts of the container and of every nested one; width and height
    // (twips) are the container's designed size.
    void apply(int width = 0, int height = 0);

private:
    struct Item;
    void place(QWidget* w, QLayout* l, int left, int top, int width, int height, Qt::Alignment align);
    void fitControl(const Item& item) const;

    QWidget* container_;
    std::vector<std::unique_ptr<Item>> items_;
};

}  // namespace trk
