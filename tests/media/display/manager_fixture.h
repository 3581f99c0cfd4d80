#pragma once
// What the video managers' tests share: a manager over the stand-in decoder with a shown
// window for each of its slots, started the way the programs start it, and decoder frames
// that carry ready pictures.
#include "media/decoder/video_decoder.h"
#include "tests/media/display/fake_decoder.h"
#include "tests/media/display/yuy2_picture.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace display_test {

template <typename Manager, std::size_t kSlots>
class ManagerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fake_decoder::Reset();
        for (auto& window : windows_) {
            window = std::make_unique<QWidget>();
            window->resize(200, 150);
            window->show();
        }
        manager_ = std::make_unique<Manager>();
    }

    void TearDown() override {
        manager_->Shutdown();
        manager_.reset();
        fake_decoder::Reset();
    }

    // What the programs do when the first frame of a picture format arrives: every slot
    // bound to its window, its surface made, the decoder opened, the windows' sizes given.
    void Start(int formatIndex) {
        for (std::size_t s = 0; s < kSlots; ++s)
            manager_->SetChannelWindow(static_cast<int>(s), windows_[s].get());
        manager_->SetPictureFormat(formatIndex);
        for (std::size_t s = 0; s < kSlots; ++s)
            ASSERT_EQ(manager_->CreateChannelSurfaces(static_cast<int>(s)), 1);
        manager_->InitDecoder();
        ASSERT_EQ(manager_->OpenDecoder(), VDEC_OK);
        for (std::size_t s = 0; s < kSlots; ++s)
            manager_->SetChannelSize(static_cast<int>(s), 200, 150);
    }

    // A decoder frame carrying a picture of the opened coded size.
    static std::vector<std::uint8_t> Frame(const std::function<Yuv(int, int)>& colour) {
        const auto& state = fake_decoder::State();
        return fake_decoder::PictureFrame(MakePicture(state.codedWidth, state.codedHeight, colour));
    }

    // Quarters in the given colours, over the opened picture size.
    std::vector<std::uint8_t> QuadFrame(std::array<Yuv, 4> colours) const {
        const int w = manager_->GetPictureWidth();
        const int h = manager_->GetPictureHeight();
        return Frame([=](int x, int line) {
            return colours[static_cast<std::size_t>((line >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0))];
        });
    }

    QImage Window(int slot) { return Shown(*windows_[static_cast<std::size_t>(slot)]); }

    std::array<std::unique_ptr<QWidget>, kSlots> windows_;
    std::unique_ptr<Manager> manager_;
};

}  // namespace display_test
