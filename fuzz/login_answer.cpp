// The device login's answer: a 200 whose body is whatever the server sent.
#include "engine/core/Log.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"
#include "engine/store/UserStore.h"
#include "fuzz/FuzzTarget.h"
#include "game/foundation/DataManager.h"
#include "game/shell/VELDA.h"

OMB_FUZZ_TARGET(login_answer) {
    // The static initialiser silences the log once, on the first input; the comma expression then
    // yields true.
    static const bool quiet = (engine::setLogSink([](const std::string&) {}), true);
    (void)quiet;
    // Store and manager are new for each input and declared before login, so they are destroyed
    // after the local login pointer.
    engine::UserStore store;
    DataManager manager(&store);
    std::shared_ptr<VELDA> login = VELDA::create(&manager, &store);
    engine::HttpResponse response{engine::HttpRequest()};
    response.setSucceed(true);
    response.setResponseCode(200);
    response.mutableData() = fuzz::text(data, size);
    login->onHttpRequestCompleted(&response);
}
