import 'virtual:skin-fonts';
import './style.css';
import { startApp } from './app/start';

const root = document.getElementById('app');
if (root) void startApp(root);
