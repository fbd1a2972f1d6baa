// Typed wrappers of the host's own commands.
import { invoke } from './bridge';

export const getAppVersion = () => invoke<string>('get_app_version');

export const setTrayFlash = (flashing: boolean) => invoke<null>('set_tray_flash', { flashing });
