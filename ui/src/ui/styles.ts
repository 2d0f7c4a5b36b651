// The look every page shares: the font, the token variables (generated from tokens.ts at build
// time) and the page defaults. Imported once by the app's entry.
import '../assets/fonts/inter.css';
import 'virtual:tokens.css';
import './global.css';
