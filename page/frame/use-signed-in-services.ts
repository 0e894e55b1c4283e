export function useSignedInServices(): void {}
