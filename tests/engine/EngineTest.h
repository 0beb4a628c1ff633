#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

// Base of the framework tests: a clean director with a running scene of 640 x 960, test data
// under tests/data, and the log lines the code under test wrote.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::getInstance().reset();
        view_.setFrameSize(640, 960);
        view_.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
        engine::Director::getInstance().setView(&view_);
        engine::FileUtils::getInstance().setAssetRoot(OMB_TEST_DATA_DIR);
        engine::setLogSink([this](const std::string& line) { logLines.push_back(line); });
        auto scene = engine::Scene::create();
        scene_ = scene.get();
        engine::Director::getInstance().runWithScene(std::move(scene));
    }
    void TearDown() override {
        engine::Director::getInstance().reset();
        engine::Director::getInstance().setView(nullptr);
        engine::setLogSink(nullptr);
    }

    engine::Director& director() { return engine::Director::getInstance(); }
    engine::Scene* scene() { return scene_; }
    // Frames of dt until `seconds` of game time passed.
    void step(double seconds, float dt = 1.0f / 60.0f) { director().stepSeconds(seconds, dt); }
    void frame(float dt = 1.0f / 60.0f) { director().mainLoop(dt); }
    bool logged(const std::string& part) const {
        for (const auto& l : logLines) {
            if (l.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> logLines;

private:
    engine::View view_;
    engine::Scene* scene_ = nullptr;
};
