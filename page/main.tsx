import { installBridge } from "./bridge/install";
import { installDragRegions } from "./bridge/drag-region";
import { boot } from "./config/boot";
import { exposeSpeechToAutomation } from "./speech/automation-hook";
import { exposeVoiceToAutomation } from "./voice/automation-hook";

installBridge();
installDragRegions();
exposeSpeechToAutomation();
exposeVoiceToAutomation();
void boot();
