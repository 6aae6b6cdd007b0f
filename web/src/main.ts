import './style.css';
import { shellBridge } from './shell/bridge';
import { showShell, startFailed } from './shell/start';

const root = document.getElementById('app');
if (root) showShell(root, shellBridge()).catch((error: unknown) => startFailed(root, error));
