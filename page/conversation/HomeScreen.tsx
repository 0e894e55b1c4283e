import { AvatarView } from "../avatar/AvatarView";

export const HomeScreen = () => <AvatarView />;
