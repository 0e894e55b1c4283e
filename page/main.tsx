import { installBridge } from "./bridge/install";
import { installDragRegions } from "./bridge/drag-region";
import { boot } from "./config/boot";

installBridge();
installDragRegions();
void boot();
