// The game-services configuration: an enciphered asset, deciphered and given to the SDK.
#include "GameSettings.h"
#include "engine/core/Log.h"
#include "fuzz/FuzzTarget.h"
#include "game/foundation/DataEncryptor.h"
#include "host/DesktopGameServicesSdk.h"

OMB_FUZZ_TARGET(game_services_config) {
    static DesktopGameServicesSdk* sdk = [] {
        engine::setLogSink([](const std::string&) {});
        return new DesktopGameServicesSdk(fuzz::scratchDir() + "game_services_config");
    }();
    const std::string input = fuzz::text(data, size);
    // Both the enciphered file and its plain text reach a parser.
    sdk->configure(DataEncryptor::getInstance()->decrypt(input, OMB_CONFIG_KEY));
    sdk->configure(input);
}
