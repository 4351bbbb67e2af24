// Entry module of the embedded interface.
const app = document.getElementById("app");
if (app) {
  app.textContent = "QEL Vaza — journal local";
}
