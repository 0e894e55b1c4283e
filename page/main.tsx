import { installBridge } from "./bridge/install";
import { installDragRegions } from "./bridge/drag-region";
import { boot } from "./config/boot";
import { exposeConversationToAutomation } from "./conversation/automation-hook";
import { exposeSpeechToAutomation } from "./speech/automation-hook";

installBridge();
installDragRegions();
exposeSpeechToAutomation();
exposeConversationToAutomation();
void boot();
