import { installBridge } from "./bridge/install";
import { installDragRegions } from "./bridge/drag-region";
import { boot } from "./frame/boot";
import { exposeConversationToAutomation } from "./conversation/automation-hook";
import { exposeSpeechToAutomation } from "./speech/automation-hook";
import { exposeVoiceToAutomation } from "./voice/automation-hook";

installBridge();
installDragRegions();
exposeSpeechToAutomation();
exposeConversationToAutomation();
exposeVoiceToAutomation();
void boot();
