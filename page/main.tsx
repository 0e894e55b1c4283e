import { installAutomationHook } from "./auth/automation-hook";
import { installBridge } from "./bridge/install";
import { installDragRegions } from "./bridge/drag-region";
import { boot } from "./config/boot";

installBridge();
installDragRegions();
installAutomationHook();
void boot();
