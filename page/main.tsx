import { exposeAuthToAutomation } from "./auth/automation-hook";
import { installBridge } from "./bridge/install";
import { installDragRegions } from "./bridge/drag-region";
import { boot } from "./config/boot";
import { exposeSpeechToAutomation } from "./speech/automation-hook";

installBridge();
installDragRegions();
exposeAuthToAutomation();
exposeSpeechToAutomation();
void boot();
