#include "host/AppFactory.h"

#include "engine/platform/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneRegistry.h"
#include "host/FrameworkDemo.h"

namespace {

// Until the game's own delegate is plugged in here, the host opens the framework demo.
class DemoApplication : public engine::Application {
public:
    bool applicationDidFinishLaunching() override {
        engine::Director& director = engine::Director::getInstance();
        engine::View* view = director.getView();
        if (view != nullptr) {
            engine::Size design(640, 960);
            view->setDesignResolutionSize(design.width, design.height,
                                          engine::View::choosePolicy(view->getFrameSize(), design));
        }
        director.runWithScene(createFrameworkDemoScene());
        return true;
    }
    void applicationDidEnterBackground() override {
        engine::Director::getInstance().stopAnimation();
    }
    void applicationWillEnterForeground() override {
        engine::Director::getInstance().startAnimation();
    }
};

}  // namespace

std::unique_ptr<engine::Application> createApplication(const HostOptions&) {
    return std::make_unique<DemoApplication>();
}
