import { builtRendererConfig } from "./bridge/build-values";
import { installBridges } from "./bridge/host-client";
import { installDragRegions } from "./bridge/drag-region";
import { boot } from "./frame/boot";
import { exposeConversationToAutomation } from "./conversation/automation-hook";
import { exposeSpeechToAutomation } from "./speech/automation-hook";
import { exposeVoiceToAutomation } from "./voice/automation-hook";

installBridges(builtRendererConfig());
installDragRegions();
exposeSpeechToAutomation();
exposeConversationToAutomation();
exposeVoiceToAutomation();
void boot();
