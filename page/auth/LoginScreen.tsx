export const LoginScreen = () => <main className="grid h-full place-items-center bg-canvas"><h1 className="wordmark text-2xl">Velka Chat</h1></main>;
